#include "sequence/fenetrerapport.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "gui/filedialog.h"
#include "saisies.h"
#include "sequence/rapport.h"
#include "system/messagebox.h"
#include "system/recordfile.h"

namespace {

constexpr int kColonnes = 9;
// More rows than this are summed up but not shown: a loop run may keep 100000.
constexpr int kLignesAffichees = 5000;

}  // namespace

FenetreRapport::FenetreRapport(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Rapport du dernier cycle"));
    resize(820, 420);
    auto* disposition = new QVBoxLayout(this);
    Resume = new QLabel(this);
    disposition->addWidget(Resume);
    Table = new QTableWidget(0, kColonnes, this);
    Table->setHorizontalHeaderLabels(
        QString::fromLatin1(EnteteCsvRapport()).split(QLatin1Char(';')));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    disposition->addWidget(Table);
    auto* boutons = new QHBoxLayout;
    ButtonExporter = new QPushButton(QString::fromUtf8("Exporter CSV..."), this);
    ButtonFermer = new QPushButton(QString::fromUtf8("Fermer"), this);
    boutons->addWidget(ButtonExporter);
    boutons->addStretch();
    boutons->addWidget(ButtonFermer);
    disposition->addLayout(boutons);
    connect(ButtonExporter, &QPushButton::clicked, this,
            [this] { static_cast<void>(ExporteCsv()); });
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::accept);
}

void FenetreRapport::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
}

void FenetreRapport::Affiche(const RAPPORTCYCLE* rapport) {
    rapport_ = rapport;
    if (rapport == nullptr) {
        Resume->clear();
        Table->setRowCount(0);
        ButtonExporter->setEnabled(false);
        return;
    }
    const std::size_t n = rapport->Nombre();
    QString resume = QString::fromStdString(TexteResume(ResumeRapport(*rapport)));
    if (rapport->Perdues() > 0)
        resume += QString::fromUtf8(" (%1 premières lignes non gardées)").arg(rapport->Perdues());
    const int montrees = static_cast<int>(std::min<std::size_t>(n, kLignesAffichees));
    if (static_cast<std::size_t>(montrees) < n)
        resume += QString::fromUtf8(" ; les %1 dernières lignes sont montrées").arg(montrees);
    Resume->setText(resume);
    Table->setRowCount(montrees);
    for (int r = 0; r < montrees; ++r) {
        const std::string ligne = LigneCsvRapport(rapport->Ligne(n - montrees + r));
        const QStringList champs = QString::fromStdString(ligne).split(QLatin1Char(';'));
        for (int c = 0; c < kColonnes && c < champs.size(); ++c)
            Table->setItem(r, c, new QTableWidgetItem(champs[c]));
    }
    Table->resizeColumnsToContents();
    ButtonExporter->setEnabled(n > 0);
}

bool FenetreRapport::ExporteCsv() {
    if (rapport_ == nullptr) return false;
    FileDialogRequest d;
    d.kind = FileDialogRequest::Kind::Save;
    d.owner = this;
    d.title = "Exporter CSV...";
    d.filter = "Fichiers CSV (*.csv)|*.csv";
    d.defaultExt = "csv";
    d.options = FileDialogRequest::OverwritePrompt | FileDialogRequest::HideReadOnly |
                FileDialogRequest::PathMustExist | FileDialogRequest::NoDereferenceLinks;
    std::string chemin;
    if (!RunFileDialog(d, chemin)) return false;
    const std::string csv = CsvRapport(*rapport_);
    if (WriteRecordFile(chemin.c_str(), csv.data(), csv.size()) == TRUE) return true;
    const std::string nom = QFileInfo(QString::fromStdString(chemin)).fileName().toStdString();
    const std::string texte = "Impossible d'enregistrer le fichier « " + nom + " ».";
    MessageBoxA(nullptr, texte.c_str(), "Rapport du dernier cycle",
                MB_ICONERROR | MB_TASKMODAL | MB_OK);
    return false;
}
