/*
 * Builds the window that lists a sequence's events in a grid and turns presses and menu choices
 * into edits of that list. The events live in Form1->Evenements, ended by a slot whose NoLigne is
 * 0; the grid is a view of it, which AfficheTable refreshes. That refresh also leaves the last
 * event in the work record behind Form1->EvenementCourant, the record InsereLigne inserts from.
 * Presses on cells, headers and corner meet in Table2MouseDown, which does nothing while Timer
 * runs. The constructor builds the menus first, since later steps use their actions.
 */
#include "sequence/form7.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <cstdio>
#include <utility>

#include "fenetres.h"
#include "form1.h"
#include "generators/form11.h"
#include "gui/help.h"
#include "gui/speedbutton.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "panel/form4.h"
#include "saisies.h"
#include "sequence/fenetrerapport.h"
#include "sequence/liste.h"
#include "system/messagebox.h"

namespace {

// The window's fixed size in pixels. The controls are placed by absolute coordinates, with no
// layout, so changing either value moves nothing inside.
constexpr int kLargeur = 625;
constexpr int kHauteur = 344;
constexpr const char* kFichierAide = "AIDE.HLP";
// The property of a menu or an area that carries its help context, where the help looks for it.
constexpr const char* kContexteAide = "contexteAide";
constexpr int kContexteOscilloscope = 81;

// The grid's header row or line-number column. A left press there applies the current row's
// event again, as a press on a cell does; a right press deletes nothing.
class EnTeteEvenements : public QHeaderView {
  public:
    EnTeteEvenements(Qt::Orientation sens, TForm7* fenetre) : QHeaderView(sens), f_(fenetre) {
        setHighlightSections(true);  // as the grid's own headers
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        QHeaderView::mousePressEvent(e);
        // The position is left empty because Table2MouseDown reads it for a right press only; a
        // left press works on the current row.
        if (e->button() == Qt::LeftButton) f_->Table2MouseDown(Qt::LeftButton, QPoint());
    }

  private:
    TForm7* f_;
};

// The grid: its own header row and column stay in place while the rows scroll.
class GrilleEvenements : public QTableWidget {
  public:
    // One row per slot of the list, so grid row r shows slot r. The window is still under
    // construction here: the pointer is stored, not used.
    GrilleEvenements(TForm7* fenetre) : QTableWidget(kNombreEvenements, 3, fenetre), f_(fenetre) {
        // The headers are replaced before ConstruitTable sets widths and click behaviour, as those
        // settings belong to the header object and would be lost with the old one.
        setHorizontalHeader(new EnTeteEvenements(Qt::Horizontal, fenetre));
        setVerticalHeader(new EnTeteEvenements(Qt::Vertical, fenetre));
        // The corner, where the header row meets the number column, acts as the headers do.
        coin_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
        // If no corner button is found, coin_ stays null and eventFilter passes everything on to
        // the base class.
        if (coin_) coin_->installEventFilter(this);
    }

  protected:
    // The corner's own click would select every cell, which a one-row selection refuses.
    bool eventFilter(QObject* objet, QEvent* e) override {
        // Only a press on the corner is taken over; its painting and other events follow their
        // normal path.
        if (objet != coin_ || e->type() != QEvent::MouseButtonPress)
            return QTableWidget::eventFilter(objet, e);
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            f_->Table2MouseDown(Qt::LeftButton, QPoint());
        // Returning true consumes the press, whichever button it was, so the corner button never
        // goes down and the release that follows makes no click.
        return true;
    }
    // A left press makes the cell current first, then the handler runs; a right press leaves
    // the current cell alone.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            QTableWidget::mousePressEvent(e);
            // Mouse positions reach a scroll area's handlers in viewport coordinates, the ones
            // indexAt expects, so no header offset is to be added.
            f_->Table2MouseDown(Qt::LeftButton, e->position().toPoint());
        } else if (e->button() == Qt::RightButton) {
            // The base class is not called, as it would move the current cell; Table2MouseDown
            // finds the row pressed from the position instead.
            f_->Table2MouseDown(Qt::RightButton, e->position().toPoint());
        }
    }
    // The second press of a double click: the double-click handling first, then the press.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // The base's press handler, not its double-click handler, is called: it makes the cell
        // under the pointer current before the entry dialog opens.
        QTableWidget::mousePressEvent(e);
        f_->Table2DblClick();
        f_->Table2MouseDown(Qt::LeftButton, e->position().toPoint());
    }

  private:
    TForm7* f_;
    QAbstractButton* coin_ = nullptr;
};

}  // namespace

// The order matters: the toolbar connects to actions made by ConstruitMenus, and EcritEntetes
// needs both the mode's menu item and the header items of ConstruitTable.
TForm7::TForm7(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Séquence automatisée"));
    // Asking for a title alone leaves out the system close button, so together with keyPressEvent
    // the window closes through its own commands.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kLargeur, kHauteur);

    ConstruitMenus();
    ConstruitBarreOutils();
    ConstruitTable();
    ConstruitDeroulement();
    ConstruitOscilloscope();
    // The oscilloscope's controls are built after the other areas took their help contexts.
    for (QWidget* zone :
         {static_cast<QWidget*>(ButtonVoieA), static_cast<QWidget*>(ButtonVoieB),
          static_cast<QWidget*>(ButtonVoieC), static_cast<QWidget*>(ButtonRafraichir)}) {
        zone->setProperty(kContexteAide, kContexteOscilloscope);
        // The filter lets this window see the pointer enter the control; eventFilter then reads
        // the property just set.
        zone->installEventFilter(this);
    }

    // The work record lives as long as the window; the main window points to it.
    Form1->EvenementCourant = &Courant_;
    // NoLigne 0 is the mark that ends the list, so the work record starts out as no event.
    Courant_.NoLigne = 0;
    EcritEntetes();
    // trigger() flips a checkable action and then emits triggered: from its unchecked start the
    // item becomes checked and its handler runs, as if the user had chosen it.
    MenuTempoTempsRelatif->trigger();
    EnBoucle = 0;
    // Clicked from code so that the start goes through ButtonOscilloClick like a user's click; the
    // chart's controls must exist by then.
    ButtonOscillo->click();
}

// Creates the actions first and connects them at the end. The slots hang on triggered, so a user's
// choice, a toolbar button and a trigger() from code all run the same handler.
void TForm7::ConstruitMenus() {
    Menu = new QMenuBar(this);
    Menu->setGeometry(0, 0, kLargeur, 22);
    MenuTempoFichier = Menu->addMenu(QString::fromUtf8("Fichier"));
    MenuTempoFichierOuvrir = MenuTempoFichier->addAction(QString::fromUtf8("Ouvrir..."));
    MenuTempoFichierEnregistrersous =
        MenuTempoFichier->addAction(QString::fromUtf8("Enregistrer sous..."));
    MenuTempoFichier->addSeparator();
    MenuTempoFichierImporterCsv = MenuTempoFichier->addAction(QString::fromUtf8("Importer CSV..."));
    MenuTempoFichierExporterCsv = MenuTempoFichier->addAction(QString::fromUtf8("Exporter CSV..."));
    MenuTempoFichier->addSeparator();
    MenuTempoFichierRapport =
        MenuTempoFichier->addAction(QString::fromUtf8("Rapport du dernier cycle..."));
    // The report window is a child of this one and is deleted with it; it stays hidden until
    // shown.
    FormRapport = new FenetreRapport(this);
    MenuTempoFichier->addSeparator();
    Quitter1 = MenuTempoFichier->addAction(QString::fromUtf8("Fermer"));

    MenuTempoTemps = Menu->addMenu(QString::fromUtf8("Temps"));
    MenuTempoTempsAbsolu = MenuTempoTemps->addAction(QString::fromUtf8("Absolu"));
    MenuTempoTempsRelatif = MenuTempoTemps->addAction(QString::fromUtf8("Relatif"));
    // No action group ties the two items, so checking one does not by itself uncheck the other.
    // The rest of the code reads the mode from MenuTempoTempsRelatif alone.
    for (QAction* a : {MenuTempoTempsAbsolu, MenuTempoTempsRelatif}) a->setCheckable(true);

    MenuTempoOscillo = Menu->addMenu(QString::fromUtf8("Oscilloscope"));
    MenuTempoOptionsGraphique = MenuTempoOscillo->addAction(QString::fromUtf8("Actif"));
    MenuTempoOptionsGraphique->setCheckable(true);
    MenuPointsParEcran = MenuTempoOscillo->addMenu(QString::fromUtf8("Nombre de points par écran"));
    // Go by the label, not the member's name: N751 is the choice of 5 points, N1001 of 10, N201 of
    // 20.
    N751 = MenuPointsParEcran->addAction(QStringLiteral("5"));
    N1001 = MenuPointsParEcran->addAction(QStringLiteral("10"));
    N201 = MenuPointsParEcran->addAction(QStringLiteral("20"));
    N301 = MenuPointsParEcran->addAction(QStringLiteral("30"));
    N401 = MenuPointsParEcran->addAction(QStringLiteral("40"));
    N501 = MenuPointsParEcran->addAction(QStringLiteral("50"));
    for (QAction* a : {N751, N1001, N201, N301, N401, N501}) a->setCheckable(true);
    // setChecked emits toggled but not triggered, so this marks the item without running
    // N1001Click.
    N1001->setChecked(true);

    MenuSignaux = Menu->addMenu(QString::fromUtf8("Signaux"));
    MenuPeriodiq = MenuSignaux->addAction(QString::fromUtf8("Périodiques..."));
    MenuRampe = MenuSignaux->addAction(QString::fromUtf8("Rampe..."));
    MenuMainLevee = MenuSignaux->addAction(QString::fromUtf8("Main levée..."));

    MenuOptions = Menu->addMenu(QString::fromUtf8("Options"));
    Prfrences1 = MenuOptions->addAction(QString::fromUtf8("Préférences..."));
    // F1 with one of these menus open gives its own topic; "Aide" has none.
    const std::pair<QMenu*, int> contextes[] = {
        {MenuTempoFichier, 38}, {MenuTempoTemps, 40}, {MenuTempoOscillo, 36},
        {MenuSignaux, 37},      {MenuOptions, 39},
    };
    for (const auto& [menu, contexte] : contextes) menu->setProperty(kContexteAide, contexte);
    MenuAide = Menu->addMenu(QString::fromUtf8("Aide"));
    Rubriquesdaide1 = MenuAide->addAction(QString::fromUtf8("Rubriques d'aide..."));
    Apropos1 = MenuAide->addAction(QString::fromUtf8("A propos..."));

    connect(MenuTempoFichierOuvrir, &QAction::triggered, this,
            &TForm7::MenuTempoFichierOuvrirClick);
    connect(MenuTempoFichierEnregistrersous, &QAction::triggered, this,
            &TForm7::MenuTempoFichierEnregistrersousClick);
    connect(MenuTempoFichierImporterCsv, &QAction::triggered, this,
            &TForm7::MenuTempoFichierImporterCsvClick);
    connect(MenuTempoFichierExporterCsv, &QAction::triggered, this,
            &TForm7::MenuTempoFichierExporterCsvClick);
    connect(MenuTempoFichierRapport, &QAction::triggered, this,
            &TForm7::MenuTempoFichierRapportClick);
    connect(Quitter1, &QAction::triggered, this, &TForm7::Quitter1Click);
    connect(MenuTempoTempsAbsolu, &QAction::triggered, this, &TForm7::MenuTempoTempsAbsoluClick);
    connect(MenuTempoTempsRelatif, &QAction::triggered, this, &TForm7::MenuTempoTempsRelatifClick);
    connect(MenuTempoOptionsGraphique, &QAction::triggered, this,
            &TForm7::MenuTempoOptionsGraphiqueClick);
    connect(N751, &QAction::triggered, this, &TForm7::N751Click);
    connect(N1001, &QAction::triggered, this, &TForm7::N1001Click);
    connect(N201, &QAction::triggered, this, &TForm7::N201Click);
    connect(N301, &QAction::triggered, this, &TForm7::N301Click);
    connect(N401, &QAction::triggered, this, &TForm7::N401Click);
    connect(N501, &QAction::triggered, this, &TForm7::N501Click);
    connect(MenuPeriodiq, &QAction::triggered, this, &TForm7::MenuPeriodiqClick);
    connect(MenuRampe, &QAction::triggered, this, &TForm7::MenuRampeClick);
    connect(MenuMainLevee, &QAction::triggered, this, &TForm7::MenuTempoSignauxMainlibreClick);
    connect(Prfrences1, &QAction::triggered, this, &TForm7::Prfrences1Click);
    connect(Rubriquesdaide1, &QAction::triggered, this, &TForm7::Rubriquesdaide1Click);
    connect(Apropos1, &QAction::triggered, this, &TForm7::Apropos1Click);
}

// Must run after ConstruitMenus, because most buttons are connected straight to menu actions,
// which have to exist.
void TForm7::ConstruitBarreOutils() {
    QStyle* s = style();
    auto place = [this](QToolButton* b, int x, const char* bulle, const QIcon& icone) {
        b->setParent(this);
        // Buttons are 24 pixels wide, so a step of 24 in x makes neighbours touch and a larger one
        // leaves a gap between groups: 28 + 24 = 52, and the next starts at 62.
        b->setGeometry(x, 24, 24, 24);
        b->setToolTip(QString::fromUtf8(bulle));
        b->setAutoRaise(true);
        b->setIcon(icone);
        b->setIconSize(QSize(16, 16));
        return b;
    };
    ButtonOuvrirFichTBar = place(new QToolButton, 4, "Ouvre une séquence depuis un fichier",
                                 s->standardIcon(QStyle::SP_DialogOpenButton));
    ButtonEnregisterFichTBar = place(new QToolButton, 28, "Enregistre une séquence sur fichier",
                                     s->standardIcon(QStyle::SP_DialogSaveButton));
    ButtonOscillo = place(new SpeedButton, 62, "Active ou désactive l'oscilloscope",
                          s->standardIcon(QStyle::SP_ComputerIcon));
    ButtonPeriodiq = place(new QToolButton, 96, "Signaux périodiques",
                           s->standardIcon(QStyle::SP_BrowserReload));
    ButtonRampe =
        place(new QToolButton, 120, "Générateur de rampe", s->standardIcon(QStyle::SP_ArrowUp));
    ButtonMainlevee = place(new QToolButton, 144, "Main levée",
                            s->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton1 = place(new QToolButton, 178, "Préférences",
                         s->standardIcon(QStyle::SP_FileDialogContentsView));

    // Toolbar buttons act by clicking their menu item, which does nothing while disabled.
    connect(ButtonOuvrirFichTBar, &QToolButton::clicked, MenuTempoFichierOuvrir, &QAction::trigger);
    connect(ButtonEnregisterFichTBar, &QToolButton::clicked, MenuTempoFichierEnregistrersous,
            &QAction::trigger);
    // Connected to the window's own slot, so the enabled state of a menu item does not hold this
    // button back; the same goes for SpeedButton1.
    connect(ButtonOscillo, &QToolButton::clicked, this, &TForm7::ButtonOscilloClick);
    connect(ButtonPeriodiq, &QToolButton::clicked, MenuPeriodiq, &QAction::trigger);
    connect(ButtonRampe, &QToolButton::clicked, MenuRampe, &QAction::trigger);
    connect(ButtonMainlevee, &QToolButton::clicked, MenuMainLevee, &QAction::trigger);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm7::SpeedButton1Click);
}

void TForm7::ConstruitTable() {
    Table2 = new GrilleEvenements(this);
    Table2->setGeometry(8, 54, 323, 160);
    Table2->setToolTip(QString::fromUtf8("Click droit pour supprimer une ligne"));
    // Cells are not edited in place: changes go to the list, and the grid is rewritten from it.
    Table2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table2->setSelectionMode(QAbstractItemView::SingleSelection);
    Table2->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Keeps the right button for deletion, with no context menu opened by the grid.
    Table2->setContextMenuPolicy(Qt::NoContextMenu);
    // Clickable sections would select a row or column by themselves; without that, a press on a
    // header leaves the current row in place for EnTeteEvenements to act on.
    Table2->horizontalHeader()->setSectionsClickable(false);
    Table2->verticalHeader()->setSectionsClickable(false);
    Table2->verticalHeader()->setDefaultSectionSize(18);
    Table2->verticalHeader()->setMinimumWidth(40);
    Table2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Table2->setColumnWidth(0, 100);
    Table2->setColumnWidth(1, 60);
    Table2->horizontalHeader()->setStretchLastSection(true);
    // Every cell exists from the start: a refresh only rewrites texts.
    for (int r = 0; r < kNombreEvenements; ++r) {
        // item() and verticalHeaderItem() return null for a place never filled, and AfficheTable
        // writes through them without a test, so none may be missing.
        Table2->setVerticalHeaderItem(r, new QTableWidgetItem);
        for (int c = 0; c < 3; ++c) {
            auto* cellule = new QTableWidgetItem;
            cellule->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            Table2->setItem(r, c, cellule);
        }
    }
    for (int c = 0; c < 3; ++c) Table2->setHorizontalHeaderItem(c, new QTableWidgetItem);
    // Gives the grid a current row from the start, so RangeeCourante returns 1 and not 0.
    Table2->setCurrentCell(0, 0);

    BitBtn1 = BoutonCommande(this, "Effacer la table", "Efface la séquence automatisée en cours",
                             434, 114, 184);
    ButtonFermer = BoutonCommande(this, "Fermer", "Ferme la fenêtre", 528, 311, 90);
    ButtonFermer->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    // Goes straight to reject(), whereas the menu's "Fermer" calls RendCommandes first.
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::reject);
}

// Rows are numbered from 1 outside the grid: grid row 0, slot 0 of the list, is row 1. With no
// current cell Qt gives -1, so the result is 0.
int TForm7::RangeeCourante() const { return Table2->currentRow() + 1; }

void TForm7::FixeRangeeCourante(int rangee) {
    // A number outside 1 to 1001 is ignored and the current row stays. The column is kept, or
    // becomes 0 when there was none, since a cell at column -1 would be invalid.
    if (rangee >= 1 && rangee <= kNombreEvenements)
        Table2->setCurrentCell(rangee - 1, qMax(Table2->currentColumn(), 0));
}

// The first heading depends on the mode, so this has to run again after the mode changes;
// AfficheTable does so at each refresh.
void TForm7::EcritEntetes() {
    const bool relatif = MenuTempoTempsRelatif->isChecked();
    Table2->horizontalHeaderItem(0)->setText(QString::fromLatin1(relatif ? "DUREE" : "HEURE"));
    Table2->horizontalHeaderItem(1)->setText(QStringLiteral("SORTIE"));
    Table2->horizontalHeaderItem(2)->setText(QStringLiteral("VALEUR"));
}

// More than a redraw: it copies each listed event in turn to the work record, which ends up
// holding the last one, and clears the slots after the list. With an empty list the work record is
// left as it was.
void TForm7::AfficheTable() {
    EVENEMENT* liste = Form1->Evenements;
    // Up to 4004 texts are rewritten, 4 for each of 1001 rows; painting waits until all are in
    // place.
    Table2->setUpdatesEnabled(false);
    int k = 0;
    // The bound is tested before the slot is read: a full list of 1001 events has no end mark, and
    // k then stops at 1001.
    for (; k < kNombreEvenements && liste[k].NoLigne != 0; ++k) {
        *Form1->EvenementCourant = liste[k];
        const TEXTESLIGNE t = TextesLigne(liste[k]);
        Table2->item(k, 0)->setText(QString::fromLatin1(t.temps));
        Table2->item(k, 1)->setText(QString::fromLatin1(t.sortie));
        Table2->item(k, 2)->setText(QString::fromLatin1(t.valeur));
        Table2->verticalHeaderItem(k)->setText(QString::fromLatin1(t.numero));
    }
    EcritEntetes();
    for (; k < kNombreEvenements; ++k) {
        // Every slot past the end is marked, not just the first, so old events there cannot
        // reappear once the list grows. With 3 events, slots 3 to 1000 are cleared and their rows
        // blanked.
        liste[k].NoLigne = 0;
        for (int c = 0; c < 3; ++c) Table2->item(k, c)->setText(QString());
        Table2->verticalHeaderItem(k)->setText(QString());
    }
    Table2->setUpdatesEnabled(true);
}

// Inserts a copy of the work record with respect to the current row. It does not redraw: the new
// row shows after the next AfficheTable.
void TForm7::InsereLigne() {
    // The new event takes the mode in force: whatever the work record last held would do for
    // the table, but a saved file takes its mode from its last event.
    Form1->EvenementCourant->Mode = MenuTempoTempsRelatif->isChecked() ? kModeRelatif : kModeAbsolu;
    // A false result is taken to mean that the list is full, and the user is told.
    if (!InsereEvenement(Form1->Evenements, *Form1->EvenementCourant, RangeeCourante())) {
        MessageBoxA(nullptr,
                    "Le nombre d'événement est limité à 1001. Avant d'ajouter un nouvel "
                    "événement, supprimer une ligne.",
                    "Dépassement de capacité", MB_ICONERROR | MB_TASKMODAL | MB_OK);
    }
}

// Deletes the current row without asking; Table2MouseDown asks first and makes the row pressed
// current beforehand.
void TForm7::SupprimeLigne() {
    SupprimeEvenement(Form1->Evenements, RangeeCourante());
    AfficheTable();
}

void TForm7::BitBtn1Click() {
    EffaceListe(Form1->Evenements);
    AfficheTable();
    // Rows count from 1, so 0 stands for no line.
    LabelNoLigne->setText(QStringLiteral("0"));
}

// Common handler for presses from the grid, its headers and its corner. A left press applies the
// current row's event; a right press offers to delete the row under the pointer.
void TForm7::Table2MouseDown(Qt::MouseButton bouton, const QPoint& position) {
    // During a run a press neither applies an event nor deletes one, and the table is not
    // rewritten.
    if (Timer->enabled()) return;
    const int r = RangeeCourante();
    // With no current row r is 0; testing it first keeps index -1 from being looked up.
    const bool tientEvenement = r >= 1 && EstEvenement(Form1->Evenements, r - 1);
    if (bouton == Qt::LeftButton && tientEvenement) {
        LabelNoLigne->setText(QString::number(r));
        Form1->AppliqueEvenement(&Form1->Evenements[r - 1]);
    } else if (bouton == Qt::RightButton && tientEvenement) {
        // Only a row of the list area may become current; elsewhere nothing is deleted.
        const QModelIndex sous = Table2->indexAt(position);
        if (sous.isValid()) {
            // SupprimeLigne deletes the current row, so the row pressed must become current first.
            // A press on grid row 4 makes row 5 current, the number the question shows. Answering
            // no leaves it current.
            FixeRangeeCourante(sous.row() + 1);
            char question[64];
            std::snprintf(question, sizeof question, "Voulez-vous supprimer la ligne n°%d ?",
                          sous.row() + 1);
            // The second button, No, is the default, so pressing Enter at once deletes nothing.
            if (MessageBoxA(nullptr, question, "SUPPRESSION",
                            MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES)
                SupprimeLigne();
        }
    }
    // Reached by each press outside a run, even one that changed nothing; if the list has events,
    // the work record then holds the last of them, not the one pressed.
    AfficheTable();
}

void TForm7::Table2DblClick() {
    // The entry dialog refusing a zero duration asks to be shown again.
    while (!Timer->enabled() && !Form11->isVisible()) {
        // exec() returns when the dialog closes, and Tag is read only then: 1 shows it again,
        // another value ends the loop. The timer is tested before each showing, and a dialog
        // already visible is not opened twice.
        Form11->exec();
        if (Form11->Tag != 1) break;
    }
}

// Unlike "Arrêt", no stop request: the next run goes on from where this one was.
void TForm7::Quitter1Click() {
    RendCommandes();
    reject();
}

bool TForm7::VerifieCaracteristiques(int32_t valeur, char signe, char sortie) const {
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::VerifieCaracteristiques(valeur, signe, sortie);
}

void TForm7::Rubriquesdaide1Click() {
    // The result is dropped, so a failure to open the help is not reported from here.
    static_cast<void>(OpenHelpKeyword(kFichierAide, "IDH_DESCRI_WIN_SEQUENCE_AUTO"));
}

void TForm7::Apropos1Click() { Form4->exec(); }
void TForm7::Prfrences1Click() { Form5->exec(); }
void TForm7::SpeedButton1Click() { Form5->exec(); }

void TForm7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreSurEcran(this);  // at every showing, whatever its owner
    // The samples due while the window was closed come now, then the chart shows them.
    Timer1->setBurst(1);
    MontreTraces();
}

// Counterpart of showEvent: while the window is hidden Timer1 has the burst kRafaleFenetreFermee,
// and the next showing sets it back to 1.
void TForm7::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    Timer1->setBurst(kRafaleFenetreFermee);
}

// Escape does not close the window: only "Fermer" does, and not during a run.
void TForm7::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // QDialog would take Escape as reject(); accepting the event here ends its handling, so it
        // does not go on to the parent either.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sets the help context from the control the pointer enters. Leaving changes nothing, so the last
// context stays until another such control is entered.
bool TForm7::eventFilter(QObject* objet, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        const QVariant contexte = objet->property(kContexteAide);
        // A property that was never set reads as an invalid value; such an object leaves
        // HelpContext alone.
        if (contexte.isValid()) HelpContext = contexte.toInt();
    }
    // The event is only observed: the base class decides, and the control still receives it for
    // its own hover handling.
    return QDialog::eventFilter(objet, event);
}
