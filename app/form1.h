// The main window: the supply's front panel, its menus and toolbar, and the link to the supply.
// It owns everything that outlives one dialog (supply state, port, display modules); the other
// windows read and write these fields directly.
#pragma once
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <vector>

#include "gui/speedbutton.h"
#include "link/commandes.h"
#include "link/etatalim.h"
#include "link/session.h"
#include "panel/touches.h"
#include "remote/reglages.h"
#include "sequence/evenement.h"
#include "sequence/rapport.h"
#include "system/comm.h"
#include "vitrine/vitrine.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

class QWidget;
class QDialog;
class QCloseEvent;
class BarreEtat;
class Voyant;
class Calque;
class CanvasQt;
class QShowEvent;
class QEvent;
class QTimer;
class VclTimer;

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // Size of the client area under the menu bar, in which every control is placed.
    static constexpr int kLargeurClient = 632;
    static constexpr int kHauteurClient = 319;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- Supply state and link fields (link/liaison.cpp), all zero at creation ---
    // The link's protocol is the session's (link/session.h), with this window's reactions
    // plugged in: the fields below that the link keeps are the session's own, under the names
    // the window's code uses. The session lives as long as the window and is never remade.
    SESSION Lien;
    ETATALIM& EtatAlim = Lien.etat;
    SORTIEALIM* SortieCourante = nullptr;
    HANDLE& PortComm = Lien.port;
    uint8_t Connecte = 0;
    COMMTIMEOUTS TimeOuts{};
    CONFCOM ConfCom{};
    DCB DcbOuverture{};  // handed to OpenSerialPort, never filled
    // The line settings the serial settings dialog's lists hold, kept by it as they change;
    // the connect applies them. The dialog edits ConfCom and this, and is shown through
    // FenetreLigne: the link never names it.
    REGLAGESLIGNE LigneChoisie{};
    QDialog* FenetreLigne = nullptr;
    int DernierCodeIcc = 0;
    bool& DerniereLectureValide = Lien.lectureValide;  // the last LitSortie stored a value
    // Outputs A, B, C whose sign and value a read-back has stored since the program started.
    bool (&SortiesLues)[3] = Lien.lues;
    [[nodiscard]] bool SortieLue(const SORTIEALIM& sortie) const;
    // The supply's answer to the identify command at the last connect, its prompt removed.
    char (&IdentiteAlim)[TRESSEL_BUFFER_SIZE] = Lien.identite;
    bool confcomLu = false;
    // Remote commands under way on the window's thread, counted by the remote target around
    // each one: a lost link they meet is told after their answer, from the event loop.
    int AppelsDistants = 0;
    // The remote and safety settings in force: every switch off until the windows are made,
    // then those of distance.dat; the settings dialog edits this record (remote/fenetredistance).
    REGLAGESDISTANCE ReglagesDistance = ReglagesDistanceDefaut();

    // --- Display modules (panel/modules.cpp builds them, panel/vues.cpp draws them) ---
    MODULE3AFFICHEURS* moduleA = nullptr;
    MODULE3AFFICHEURS* moduleB = nullptr;
    MODULE3AFFICHEURS* moduleC = nullptr;
    MODULE3AFFICHEURS* moduleSelect = nullptr;
    char zoneSurvolee = 0;
    bool estWindows9x = false;
    int HelpContext = 0;

    // --- Supply state and command set (link/liaison.cpp; forming and decoding in
    // link/commandes.cpp) ---
    void InitEtatAlim(ETATALIM& etat);
    [[nodiscard]] int LitSortie(SORTIEALIM& sortie);
    // True on failure (no answer, or "Erreur").
    [[nodiscard]] bool LitSelection(ETATALIM& etat);
    [[nodiscard]] bool EcritSelection(ETATALIM& etat);
    [[nodiscard]] int LitCourtCircuit();
    // The same, telling apart a supply that answered from a silent line.
    [[nodiscard]] int InterrogeCourtCircuit(bool& repondu);

    // --- Connection (link/liaison.cpp) ---
    void OuvreCommunication();
    void FermeCommunication();
    void FermePort();
    bool TraiteErreurComm(int code);
    // Whether "Ouvrir le port" is offered (a settings file was read, or a connect was tried).
    bool OuverturePortOfferte() const;

    // --- Sequence events (the list is kept here; sequence/ works on it; applied by
    // link/applique.cpp) ---
    EVENEMENT Evenements[kNombreEvenements]{};
    EVENEMENT* EvenementCourant = nullptr;  // set by the sequence window's creation
    void AppliqueEvenement(const EVENEMENT* evenement);
    // What the last event applied (or setpoint sent) became, for the run report: its outcome,
    // when its setpoint command was written (monotonic ms and local time; when nothing was
    // written, when it was decided) and the value read back after it, if any.
    ISSUEAPPLICATION& DerniereApplication = Lien.derniere;

    // --- Setpoints (link/consigne.cpp) ---
    // 0 accepted, 1 lost link, 2 refused or short circuit (the user has been told).
    [[nodiscard]] int EnvoieConsigne(SORTIEALIM& sortie, uint32_t valeur);
    // The same with the sign given apart: the record takes it only once the supply accepts.
    [[nodiscard]] int EnvoieConsigne(SORTIEALIM& sortie, char signe, uint32_t valeur);
    void Memorise(char lettre);
    // When the setting is on and the link is up: the safe state's setpoints, A then B then C,
    // each as a typed value goes; a lost link stops the rest. `apresPanne`: a fault's box has
    // just been shown, so the safe state's own refusals and short circuits show none.
    void AppliqueEtatSecurite(bool apresPanne = false);

    // --- Automatic reconnection (link/reconnexion.cpp) ---
    // After a lost link, when the setting asks for it: one quiet attempt a second on the same
    // port, until one connects or the user closes the port, configures it or quits.
    VclTimer* TimerReconnexion;
    int TentativesReconnexion = 0;  // attempts since the link was lost
    void DemarreReconnexion();
    void ArreteReconnexion();
    bool EnReconnexion() const;
    void TimerReconnexionTimer();
    // Each attempt first asks the device behind the port to identify itself, in steps from the
    // event loop (one read that takes what has come, a character sent): the window never waits
    // on the line. Only a device that gives the identity of the last connect (IdentiteAlim) is
    // then connected.
    bool SondeEnCours() const;
    int PasSondes = 0;  // probe steps since the window was made
    // The name in the last probe's answer ("" when it ended without a prompt).
    char IdentiteSondee[TRESSEL_BUFFER_SIZE] = {};

    // --- Remote commands (link/distant.cpp) ---
    // What the keys and the lock button do, for a command that comes over the network: every
    // effect is the key's (log, store, read-back, redraw, "Arrêt", the lost-link box), except the
    // boxes of a refused or short-circuited setpoint and of a failed store, which nobody at the
    // panel asked for; their outcome is DerniereApplication and MemorisationEchouee instead.
    // Each returns 0 done, 1 lost link (reported: the port is closed), 2 stopped.
    [[nodiscard]] int ConsigneDistante(char lettre, char signe, uint32_t valeur);
    [[nodiscard]] int SelectionDistante(char lettre);
    [[nodiscard]] int MemoriseDistant(char lettre);
    // Locks the keypad (read, then toggle when free) or frees it; the lock button follows.
    [[nodiscard]] int VerrouDistant(bool verrouille);
    // Reads the keypad lock; the lock button follows.
    [[nodiscard]] int LitVerrouDistant(bool& verrouille);
    // The supply answered "Erreur" to a store made by the last of these calls.
    bool MemorisationEchouee = false;

    // --- Panel views and redraw (panel/vues.cpp) ---
    void RedessinePanneau();
    SORTIEALIM* SortieSelectionnee();
    void DessineAlimA();
    void DessineAlimB();
    void DessineAlimC();
    void DessineAlimSelect();
    void EncadreSelection();
    void EncadreAlim(QFrame* cadre);
    // The displays and the silver frame, drawn by the display library through Canvas and kept
    // between repaints; a transparent pixel shows the picture under it.
    QImage Overlay;
    CanvasQt* Canvas = nullptr;
    Calque* CalqueAffichage = nullptr;

    // --- Controls (built in form1.cpp) ---
    QMenu* MenuFichier;
    QAction* MenuFichierOuvrir;
    QAction* MenuFichierEnregistrersous;
    QAction* N1;
    QAction* MenuFichierQuitter;
    QMenu* MenuComm;
    QAction* MenuCommConfig;
    QAction* N2;
    QAction* MenuCommOuvrir;
    QAction* MenuCommFermer;
    QMenu* MenuAffichage;
    QAction* Standard1;
    QAction* N3;
    QAction* Etendu1;
    QMenu* MenuOptions;
    QAction* Squenceautomatise1;
    QAction* N5;
    QAction* MenuOptionsDefinir;
    QAction* MenuOptionsDistance;
    QMenu* Aide1;
    QAction* Rubriquedaide1;
    QAction* N4;
    QAction* Apropos1;

    QWidget* Client;
    QFrame* BarreOutils;
    QToolButton* ButtonOuvrirFichTBar;
    QToolButton* ButtonEnregisterFichTBar;
    QToolButton* ButtonCommConfigTBar;
    QToolButton* ButtonCommOuvrirTBar;
    QToolButton* ButtonCommFermerTBar;
    QToolButton* ButtonAffStandardTBar;
    QToolButton* ButtonAffEtenduTBar;
    QToolButton* ButtonTempoLit;
    QToolButton* ButtonOptions;
    SpeedButton* ButtonVerrou;
    int ButtonVerrouTag = 0;  // 0 not connected, 1 connected, 2 main window closing
    int ButtonVerrouNumGlyphs = 4;

    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QFrame* BevelAffAlimA;
    QFrame* BevelAffAlimB;
    QFrame* BevelAffAlimC;
    QFrame* BevelAffSelect;
    Voyant* LedAlimA;
    Voyant* LedAlimB;
    Voyant* LedAlimC;

    QToolButton* ButtonAAdd10;
    QToolButton* ButtonAAdd1;
    QToolButton* ButtonASub10;
    QToolButton* ButtonASub1;
    QToolButton* ButtonBAdd10;
    QToolButton* ButtonBAdd1;
    QToolButton* ButtonBSub10;
    QToolButton* ButtonBSub1;
    QToolButton* ButtonCAdd10;
    QToolButton* ButtonCAdd1;
    QToolButton* ButtonCSub10;
    QToolButton* ButtonCSub1;
    QToolButton* ButtonSelectA;
    QToolButton* ButtonSelectB;
    QToolButton* ButtonSelectC;
    QToolButton* ButtonAdd10;
    QToolButton* ButtonAdd1;
    QToolButton* ButtonSub10;
    QToolButton* ButtonSub1;
    QToolButton* ButtonSelect;

    BarreEtat* StatusBar;
    VclTimer* TimerIcc;

    // --- Handlers: link (link/liaison.cpp) ---
    void MenuCommConfigClick();
    void MenuCommOuvrirClick();
    void MenuCommFermerClick();
    void MenuOptionsDefinirClick();
    void MenuOptionsDistanceClick();  // remote/fenetredistance.cpp
    void ButtonVerrouClick();
    void TimerIccTimer();

    // --- Handlers: step and selection keys (panel/touchespanneau.cpp) ---
    void ButtonAAdd10Click();
    void ButtonAAdd1Click();
    void ButtonASub10Click();
    void ButtonASub1Click();
    void ButtonBAdd10Click();
    void ButtonBAdd1Click();
    void ButtonBSub10Click();
    void ButtonBSub1Click();
    void ButtonCAdd10Click();
    void ButtonCAdd1Click();
    void ButtonCSub10Click();
    void ButtonCSub1Click();
    void ButtonSelectAClick();
    void ButtonSelectBClick();
    void ButtonSelectCClick();
    void ButtonAdd10Click();
    void ButtonAdd1Click();
    void ButtonSub10Click();
    void ButtonSub1Click();
    void ButtonSelectClick();

    // --- Handlers: the pictures' mouse areas and clicks (panel/vues.cpp) ---
    void Image2MouseMove(int x, int y);
    void Image3MouseMove(int x, int y);
    void Image2Click();
    void Image3Click();

    // --- Handlers: configuration files (panel/fichiers.cpp), help (panel/aide.cpp) ---
    void MenuFichierOuvrirClick();
    void MenuFichierEnregistrersousClick();
    void Rubriquedaide1Click();

    // --- Handlers: views, sequence, about (panel/vues.cpp) and quit (form1.cpp) ---
    void Standard1Click();
    void Etendu1Click();
    void AfficheEtendu();
    void Squenceautomatise1Click();
    void Apropos1Click();
    void MenuFichierQuitterClick();

    // --- End on a signal (form1.cpp) ---
    // SIGTERM, SIGINT or SIGHUP came (through the event loop, never from the handler): the
    // remote server stops, the run and the reconnection end, every box and dialog is closed,
    // since nobody is there to answer it; once the code that opened them has gone on, the window
    // closes as "Quitter" closes it and the program ends.
    void FinDemandee();
    // main's own event loop is running: the level the end waits to be back at.
    void BouclePrincipaleLancee();

    // The sequence window, as the main window knows it: it is shown and its visibility read
    // through this, and it is asked to stop or close through the signals below, which it
    // connects to when the windows are made (fenetres.cpp). The main window never names it, so
    // that of the two rooms only the sequence's depends on the other.
    QDialog* FenetreSequence = nullptr;

  signals:
    // A fault stops a run, as "Arrêt" does; the safe state follows or not.
    void ArretSurPanneDemande(bool etatSecuriteEnsuite);
    // The link is gone: the oscilloscope's sampling stops too.
    void EchantillonnageArrete();
    // The port was closed: the sequence window closes.
    void SequenceAFermer();
    // The program ends: the run stops without its safe state, which the end applies itself.
    void ArretPourFinDemande();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

  private:
    // What the connect and the disconnect do to one control: switch it on, off, or leave it
    // to another step (the view switch, the lock button's handler).
    enum class Bascule : int8_t { Laisse, Oui, Non };
    struct REGLELIAISON {
        QObject* controle;  // a QAction or a QWidget
        bool visibilite;    // false: the enabled state
        Bascule connecte;
        Bascule deconnecte;
    };
    // The connected and unconnected looks of every control the link switches (link/liaison.cpp).
    std::vector<REGLELIAISON> ReglesLiaison() const;
    void AppliqueReglesLiaison(bool connecte);

    void ConstruitMenus();
    void ConstruitBarreOutils();
    void ConstruitPanneau();
    void LitConfCom();
    void AspectVerrouille();
    void AspectLibre();
    // True once the supply says its keypad is free.
    bool LibereClavier();
    void AfficheBoutonsPanneau(bool etendu, bool visible);
    // One output's module from its record, in its frame (step 1 of every display).
    void DessineModule(MODULE3AFFICHEURS* module, QFrame* cadre, const SORTIEALIM& sortie);
    void EffaceAffichages();
    void ToucheEtendue(char lettre, TOUCHE touche);
    void ToucheStandard(TOUCHE touche);
    void ToucheSelection(char lettreEnvoyee, bool etendue);
    bool centre_ = false;
    void FermeQuandLibre();
    bool finDemandee_ = false;
    int niveauBouclePrincipale_ = 0;  // 0 until main's loop runs
    // How often an end on a signal looks whether the boxes it closed have let their code go on.
    static constexpr int kAttenteFinMs = 20;
    bool boitePerteOuverte_ = false;  // the lost-link box is up: one box for one lost link
    bool boitePerteDue_ = false;      // a remote command lost the link: its box is on its way
    void MontreBoitePerte();
    // Whether the lost link being handled is to be followed by reconnection attempts: the link
    // was up, or an attempt was connecting, and the setting is on.
    bool ReconnexionVoulue() const;
    // The probe of one reconnection attempt (link/reconnexion.cpp): the port opened quietly,
    // the identify command going out one character after the echo of the other, its answer
    // coming in, under the line library's bounds.
    struct SONDE {
        HANDLE port = nullptr;
        TAMPONECHANGE commande{};
        int longueur = 0;
        int envoyes = 0;             // characters sent so far
        bool enReponse = false;      // every character is out: the answer phase
        int64_t depuisMs = 0;        // when the last character went, or the answer phase began
        int64_t dernierOctetMs = 0;  // last byte of the answer phase
        char reponse[TRESSEL_BUFFER_SIZE] = {};
        int lus = 0;            // characters kept in reponse
        bool complete = false;  // the prompt (or a NUL) came
    };
    SONDE sonde_;
    QTimer* TimerSonde = nullptr;
    bool CommenceSonde();
    void PasSonde();
    void EnvoieCaractereSonde(int64_t maintenant);
    // True once the answer is complete.
    bool PrendOctetSonde(char c);
    void FinSonde(bool reconnue);
    void AbandonneSonde();
    bool tentativeEnCours_ = false;  // a reconnection attempt is running: its failures are quiet
    // The twelve step buttons of the extended view, A then B then C.
    std::array<QToolButton*, 12> BoutonsPasSorties() const;
    bool sansBoites_ = false;  // a remote command runs: no box for a refusal or a failed store
    // The window's reactions to the session's operations (link/liaison.cpp), and what the
    // selection key being served stores.
    void BrancheLien();
    bool RefusConsigne(SORTIEALIM& sortie, bool evenement);
    void ConsigneFaite(SORTIEALIM& sortie);
    void SelectionRelue();
    bool toucheEtendue_ = false;
};

// The status bar: four panels side by side; the second shows the link, the third the remote
// server.
class BarreEtat : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kNombrePanneaux = 4;
    explicit BarreEtat(QWidget* parent);
    // A text longer than its panel is cut at the edge, and shown whole in the panel's tooltip.
    void setPanneau(int index, const QString& texte);
    QString panneau(int index) const;
    int largeurPanneau(int index) const;

  private:
    QLabel* panneaux_[kNombrePanneaux];
};

// A picture of the panel. Shown as drawn even while disabled: being disabled only means it
// takes no mouse input, as the view not in force does.
class ImagePanneau : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The overlay's window: paints TForm1's Overlay over the pictures, lets the mouse through.
class Calque : public QWidget {
    Q_OBJECT
  public:
    Calque(QWidget* parent, const QImage* image);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QImage* image_;
};

// A lamp of the front panel: a red filled ellipse without outline.
class Voyant : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
