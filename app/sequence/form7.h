// "Séquence automatisée": the event list and its table, the runner, the time modes, sequence
// files and the oscilloscope. The list itself is the main window's array; the table only shows
// it.
#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <string>

#include "sequence/automate.h"
#include "sequence/evenement.h"
#include "sequence/oscillo.h"
#include "sequence/rapport.h"
#include "system/sysinfo.h"

class QAction;
class QCustomPlot;
class QLabel;
class QMenu;
class QMenuBar;
class QFrame;
class QPushButton;
class QTableWidget;
class QToolButton;
class QKeyEvent;
class QMouseEvent;
class QShowEvent;
class QTimer;
class QHideEvent;
class VclTimer;

// The runner's state machine; one per program, so the position outlives the window.
extern AUTOMATE AutomateSequence;

class FenetreRapport;

class TForm7 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* parent = nullptr);
    int HelpContext = 15;

    // --- Menus (form7.cpp) ---
    QMenuBar* Menu;
    QMenu* MenuTempoFichier;
    QAction* MenuTempoFichierOuvrir;
    QAction* MenuTempoFichierEnregistrersous;
    QAction* MenuTempoFichierImporterCsv;
    QAction* MenuTempoFichierExporterCsv;
    QAction* MenuTempoFichierRapport;  // "Rapport du dernier cycle..."
    FenetreRapport* FormRapport;       // the last run's report, shown by MenuTempoFichierRapport
    QAction* Quitter1;                 // "Fermer"
    QMenu* MenuTempoTemps;
    QAction* MenuTempoTempsAbsolu;
    QAction* MenuTempoTempsRelatif;
    QMenu* MenuTempoOscillo;
    QAction* MenuTempoOptionsGraphique;  // "Actif"
    QMenu* MenuPointsParEcran;
    QAction* N751;   // "5"
    QAction* N1001;  // "10"
    QAction* N201;   // "20"
    QAction* N301;   // "30"
    QAction* N401;   // "40"
    QAction* N501;   // "50"
    QMenu* MenuSignaux;
    QAction* MenuPeriodiq;
    QAction* MenuRampe;
    QAction* MenuMainLevee;
    QMenu* MenuOptions;
    QAction* Prfrences1;
    QMenu* MenuAide;
    QAction* Rubriquesdaide1;
    QAction* Apropos1;

    // --- Toolbar (form7.cpp) ---
    QToolButton* ButtonOuvrirFichTBar;
    QToolButton* ButtonEnregisterFichTBar;
    QToolButton* ButtonOscillo;
    QToolButton* ButtonPeriodiq;
    QToolButton* ButtonRampe;
    QToolButton* ButtonMainlevee;
    QToolButton* SpeedButton1;

    // --- Table (form7.cpp) ---
    QTableWidget* Table2;
    QPushButton* BitBtn1;  // "Effacer la table"
    QPushButton* ButtonFermer;

    // --- Runner and time modes (deroulement.cpp) ---
    QPushButton* ButtonDepartSequence;
    QPushButton* ButtonDepartSequenceBoucle;
    QPushButton* ButtonPaspPas;
    QPushButton* ButtonFinSequence;  // "Arrêt": every stop of a run goes through its click
    QFrame* Panel2;
    QLabel* Label9;
    QLabel* LabelNoLigne;
    QPushButton* Button1;  // the time-mode toggle
    QLabel* Label8;
    QLabel* LabelModeTemps;
    VclTimer* Timer;  // the runner's clock
    // The monotonic moment the runner's timer was last armed for (kJamais: a stalled run); in
    // relative mode the run's time base gives it, so the exchanges' time never adds up.
    int64_t EcheanceSequenceMs = kJamais;
    // The runner's loop flag and stop request, as its state machine holds them.
    uint8_t& EnBoucle = AutomateSequence.EnBoucle;
    uint8_t& DemandeArret = AutomateSequence.DemandeArret;

    // --- Oscilloscope (oscilloscope.cpp) ---
    QCustomPlot* Chart1;
    QToolButton* ButtonVoieA;
    QToolButton* ButtonVoieB;
    QToolButton* ButtonVoieC;
    QLabel* Labelsortie;
    QPushButton* ButtonRafraichir;
    VclTimer* Timer1;                                // sampling, 10 ms
    static constexpr int kRafaleFenetreFermee = 10;  // samples per wake-up while closed
    int32_t PointsParEcran = 10;
    // The chart draws at most one frame per this many ms (a screen shows no more); a sample
    // that comes sooner is drawn with the next frame.
    static constexpr int kIntervalleImageMs = 20;
    QTimer* ImageDifferee;
    QElapsedTimer DerniereImage;
    TRACES Traces;  // what the chart shows, kept even while it is not drawn

    // --- List operations (form7.cpp) ---
    void AfficheTable();
    void InsereLigne();
    void SupprimeLigne();

    // --- Handlers: table and window (form7.cpp) ---
    void BitBtn1Click();
    void Table2MouseDown(Qt::MouseButton bouton, const QPoint& position);
    void Table2DblClick();
    void Quitter1Click();
    void Rubriquesdaide1Click();
    void Apropos1Click();
    void Prfrences1Click();
    void SpeedButton1Click();

    // --- Handlers: runner and time modes (deroulement.cpp) ---
    void ButtonDepartSequenceClick();
    void ButtonDepartSequenceBoucleClick();
    void ButtonPaspPasClick();
    void ButtonFinSequenceClick();
    // The stop a fault makes (a refused setpoint, a short circuit, a failed store, a lost
    // link): "Arrêt" all the same, but the safe state of a run it stopped waits until the
    // fault's box is closed and its caller is done (EtatSecuriteDu); `etatSecuriteEnsuite`
    // false (a lost link) sends none, and cancels one still owed.
    void ArreteSurPanne(bool etatSecuriteEnsuite = true);
    // Sends the safe state a fault's stop left owed, once; nothing when none is.
    void EtatSecuriteDu();
    // The stop of a program that ends: "Arrêt" without the safe state, which the main window's
    // close sends, and nothing left owed.
    void ArretePourFin();
    void TimerTimer();
    void MenuTempoTempsAbsoluClick();
    void MenuTempoTempsRelatifClick();
    void Button1Click();

    // --- Handlers: sequence files (fichiers.cpp) ---
    void MenuTempoFichierOuvrirClick();
    void MenuTempoFichierEnregistrersousClick();
    void MenuTempoFichierImporterCsvClick();
    void MenuTempoFichierExporterCsvClick();
    void MenuTempoFichierRapportClick();

    // --- Generators (generators/signaux.cpp, generators/mainlibre.cpp) ---
    void MenuPeriodiqClick();
    void MenuRampeClick();
    void MenuTempoSignauxMainlibreClick();
    // One period of a sine (1), triangle (2) or square (3) on one output, sampled every tenth
    // of a second, from slot 0 on. Frequency in hundredths of a hertz, offset and peak-to-peak
    // amplitude in tenths of a volt.
    void GenereSignalPeriodique(int forme, int32_t frequence, char sortie, int32_t decalage,
                                int32_t amplitude);
    // The per-output range check (sequence/liste.h), as the window's operation.
    bool VerifieCaracteristiques(int32_t valeur, char signe, char sortie) const;

    // --- Handlers: oscilloscope (oscilloscope.cpp) ---
    void MenuTempoOptionsGraphiqueClick();
    void ButtonOscilloClick();
    void N751Click();
    void N1001Click();
    void N201Click();
    void N301Click();
    void N401Click();
    void N501Click();
    void ButtonRafraichirClick();
    void ButtonVoieAClick();
    void ButtonVoieBClick();
    void ButtonVoieCClick();
    void Timer1Timer();

    // The table's current row, 1-based (0 when there is none), and setting it (1 to 1001).
    int RangeeCourante() const;
    void FixeRangeeCourante(int rangee);

  protected:
    bool eventFilter(QObject* objet, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ConstruitMenus();
    void ConstruitBarreOutils();
    void ConstruitTable();
    void ConstruitDeroulement();
    void ConstruitOscilloscope();  // oscilloscope.cpp
    void ChoisitPointsParEcran(QAction* choix, int n);
    // Hands the traces to the chart and asks for one repaint, only while it can be seen.
    void MontreTraces();
    void DessineImage();
    void DemarreCycle(bool boucle);
    // Arms the runner's timer for a monotonic deadline of HorlogeSequence's.
    void ArmeEcheance(int64_t echeanceMs);
    bool basePremierEvenement_ = false;  // the run's first event sets the relative time base
    void FinDeCycle(bool rangeeUn);
    void RendCommandes();
    void EcritEntetes();
    void ContextesAide();

    EVENEMENT Courant_{};  // the main window's work record
    bool arretSurPanne_ = false;
    // A fault stopped a run: its safe state goes once the fault's box and its caller are done.
    bool etatSecuriteDu_ = false;
    bool dansPas_ = false;  // TimerTimer is applying an event: it sends what is owed itself
    // How often a safe state owed outside a tick looks whether the box over it has closed.
    static constexpr int kAttenteBoiteMs = 50;
    void DiffereEtatSecurite(int niveauBoucle);
    void ServeEtatSecuriteDiffere(int niveauBoucle);
};

// The report of the sequence window's last run, and its clock (sequence/deroulement.cpp).
extern RAPPORTCYCLE RapportSequence;
extern CHRONORAPPORT ChronoSequence;

// The local time the runner compares in absolute mode; tests put a clock of their own here.
extern void (*HeureLocaleSequence)(SYSTEMTIME*);
// The monotonic clock the runner paces a relative run by; tests put a clock of their own here.
extern int64_t (*HorlogeSequence)();

// Slot index and runner flag that outlive a run: views of the state machine's fields.
extern int32_t& IndexEvenement;
extern uint8_t& RepriseBoucle;
