/*
 * Lets the user pick a serial port and puts the choice into the connection record that Relie bound
 * by pointer. Relie has to run before the first showing, because FormActivate reads that record as
 * soon as the dialog appears. OK and "Enregistrer" both copy the list back through
 * CopiePortChoisi, and the latter also writes the file. The hidden line-setting lists go another
 * way: Relie copies their values into a second record, then again whenever one changes.
 */
#include "link/form2.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <cstring>
#include <string>

#include "panel/nomcourt.h"
#include "saisies.h"
#include "system/messagebox.h"

namespace {

QComboBox* Liste(QWidget* parent, const QStringList& entrees, int choix, int x, int y) {
    auto* liste = new QComboBox(parent);
    liste->addItems(entrees);
    liste->setCurrentIndex(choix);
    liste->setEditable(false);
    liste->setGeometry(x, y, 90, 21);
    return liste;
}

QLabel* Etiquette(QWidget* parent, const char* texte, int x, int y) {
    auto* label = new QLabel(QString::fromUtf8(texte), parent);
    label->setGeometry(x, y, 140, 16);
    return label;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Configuration du port série"));
    setFixedSize(295, 114);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = Etiquette(this, "Port de communication", 12, 20);
    ComboChoixCom = Liste(this, {"Com1:", "Com2:", "Com3:", "Com4:"}, 0, 170, 18);

    Label2 = Etiquette(this, "Bits par seconde", 16, 120);
    // The choice is a zero-based index into the entries, so 5 is "9600" here and 4 is "8" in the
    // data bits list; inserting an entry shifts these defaults.
    ComboChoixBauds = Liste(
        this, {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"},
        5, 160, 120);
    Label3 = Etiquette(this, "Parité", 16, 150);
    ComboChoixParite = Liste(this, {"Aucune", "Pair", "Impair"}, 0, 160, 150);
    Label4 = Etiquette(this, "Bits d'arrêt", 16, 180);
    ComboChoixStopBits = Liste(this, {"1", "1,5", "2"}, 0, 160, 180);
    Label5 = Etiquette(this, "Bits de données", 16, 210);
    ComboChoixNbBits = Liste(this, {"4", "5", "6", "7", "8"}, 4, 160, 210);
    // Lying below the 114-pixel height would not be enough: unless hidden, these lists would still
    // take keyboard focus through Tab. ReglagesLigne reads them all the same.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(ComboChoixBauds),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(ComboChoixParite),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(ComboChoixStopBits),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(ComboChoixNbBits)})
        w->hide();

    ButtonOk = new QPushButton(QString::fromUtf8("Ouvrir"), this);
    ButtonOk->setGeometry(8, 72, 80, 27);
    ButtonOk->setDefault(true);
    ButtonSauve = new QPushButton(QString::fromUtf8("Enregistrer"), this);
    ButtonSauve->setGeometry(96, 72, 108, 27);
    ButtonSauve->setFocusPolicy(Qt::NoFocus);
    ButtonSauve->setAutoDefault(false);
    ButtonSauve->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ButtonAnnuler = new QPushButton(QString::fromUtf8("Annuler"), this);
    ButtonAnnuler->setGeometry(212, 72, 75, 27);
    ButtonAnnuler->setAutoDefault(false);

    connect(ButtonOk, &QPushButton::clicked, this, &TForm2::ButtonOkClick);
    connect(ButtonSauve, &QPushButton::clicked, this, &TForm2::ButtonSauveClick);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &TForm2::ButtonAnnulerClick);
    // Connected only once the buttons exist, since the slot uses them. The index set while
    // building the list therefore signalled nothing, hence the direct call that follows.
    connect(ComboChoixCom, &QComboBox::currentIndexChanged, this, &TForm2::ActualiseBoutons);
    ActualiseBoutons();
}

void TForm2::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
    FormActivate();
}

void TForm2::FormActivate() {
    const int n = NumeroPort(conf_->Port);
    // Port numbers start at 1 and indexes at 0: 3 selects index 2, "Com3:". A number outside 1 to
    // 4 gives -1, no selection, which disables both buttons until the user picks a port.
    ComboChoixCom->setCurrentIndex(n >= 1 && n <= ComboChoixCom->count() ? n - 1 : -1);
    ComboChoixCom->setFocus();
    ActualiseBoutons();
}

// Without a selected port there is nothing to open or store.
void TForm2::ActualiseBoutons() {
    const bool choisi = ComboChoixCom->currentIndex() >= 0;
    ButtonOk->setEnabled(choisi);
    ButtonSauve->setEnabled(choisi);
}

void TForm2::CopiePortChoisi() {
    const QByteArray nom = ComboChoixCom->currentText().toLatin1();
    CONFCOM& conf = *conf_;
    // Clearing first and copying at most 7 of the 8 bytes keeps the name NUL-terminated, as the
    // message in ButtonSauveClick needs. "Com1:" fills 5 bytes and leaves 3 zeros.
    std::memset(conf.Port, 0, sizeof conf.Port);
    std::memcpy(conf.Port, nom.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(nom.size()), sizeof conf.Port - 1));
}

void TForm2::ButtonOkClick() {
    if (ComboChoixCom->currentIndex() < 0) return;
    CopiePortChoisi();
    // Storing goes through the button's own click, so a failed write is told in the same way. The
    // dialog is accepted even then, and the caller goes on to open the port.
    if (!ouverturePortOfferte_()) ButtonSauve->click();
    accept();
}

void TForm2::ButtonSauveClick() {
    if (ComboChoixCom->currentIndex() < 0) return;
    CopiePortChoisi();
    // 0 is QDialog's rejected result: storing alone neither closes the dialog nor counts as OK.
    // When OK led here, its accept() comes afterwards and sets the final result.
    setResult(0);
    // Taken before the write, because the attempt itself could create the file and the message
    // would then pick the wrong wording.
    const bool existait = QFileInfo::exists(QString::fromUtf8(kFichierConfCom));
    if (EcritConfCom(*conf_)) return;
    // The port is chosen all the same, for this run: the user is told it will not be kept.
    const std::string texte = std::string("Impossible d'enregistrer le fichier « ") +
                              AbregeNom(kFichierConfCom) + " ». " +
                              (existait ? "Le fichier existant n'a pas été modifié."
                                        : "Le fichier n'a pas pu être écrit.") +
                              " Le port " + conf_->Port +
                              " reste choisi jusqu'à la fin du programme.";
    MessageBoxA(nullptr, texte.c_str(), "Configuration du port série",
                MB_ICONERROR | MB_TASKMODAL | MB_OK);
}

// Drops only a choice not yet copied; one already put in the record by "Enregistrer" stays there.
void TForm2::ButtonAnnulerClick() { reject(); }

void TForm2::Relie(CONFCOM& conf, REGLAGESLIGNE& ligne,
                   std::function<bool()> ouverturePortOfferte) {
    // Only the addresses are kept, so both records must outlive the dialog's use of them.
    conf_ = &conf;
    ligne_ = &ligne;
    ouverturePortOfferte_ = std::move(ouverturePortOfferte);
    *ligne_ = ReglagesLigne();
    const auto copie = [this] { *ligne_ = ReglagesLigne(); };
    for (QComboBox* liste :
         {ComboChoixBauds, ComboChoixNbBits, ComboChoixParite, ComboChoixStopBits})
        connect(liste, &QComboBox::currentIndexChanged, this, copie);
}

REGLAGESLIGNE TForm2::ReglagesLigne() const {
    // The text pointers come from temporaries that die at the end of this statement, so the result
    // must not keep them. Stop bits go as an index, 0 to 2, not as text: "1,5" is passed as 1.
    return ReglagesDeListes(ComboChoixBauds->currentText().toLatin1().constData(),
                            ComboChoixNbBits->currentText().toLatin1().constData(),
                            ComboChoixParite->currentText().toUtf8().constData(),
                            ComboChoixStopBits->currentIndex());
}
