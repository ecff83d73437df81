#include "sequence/fenetrerapport.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "saisies.h"
#include "sequence/dialoguesfichier.h"
#include "sequence/rapport.h"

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
    return rapport_ != nullptr &&
           EnregistreCsv(this, CsvRapport(*rapport_), "Rapport du dernier cycle");
}
