/*
 * Brings a test from an empty temporary folder to a running program and gives it the means to
 * drive and observe it. SetUp prepares folder, supply and port variables but creates no windows,
 * so a test can still write confcom.dat before Demarre; Connecte does both in that order. Liste
 * and Cellule work through the global Form1 and Form7, so they need the windows to exist. The
 * waiting helpers rely on Qt's event loop: their callbacks run only while something processes
 * events.
 */
#include "programme.h"

#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fenetres.h"
#include "form1.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

void Programme::SetUp() {
    ASSERT_TRUE(dossier.isValid());
    dossierPrecedent = QDir::currentPath().toUtf8();
    ASSERT_TRUE(QDir::setCurrent(dossier.path()));
    ASSERT_TRUE(supply.start());
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
    unsetenv("ONDRAL_COM2");
    setenv("ONDRAL_COM3", "/nonexistent/ondral-no-port", 1);
}

// The working folder is left here because the temporary one is deleted later, when the fixture's
// members are destroyed.
void Programme::TearDown() {
    DetruitFenetres();
    supply.stop();
    QDir::setCurrent(QString::fromUtf8(dossierPrecedent));
}

void Programme::Demarre() { CreeFenetres(); }

void Programme::EcritConfCom(const char* port) {
    // Fixed 40-byte record padded with zeros: "Com1:" gives 5 characters and 35 zero bytes. The
    // port name must fit in it, since the copy checks no length.
    QByteArray contenu(40, '\0');
    std::memcpy(contenu.data(), port, std::strlen(port));
    QFile f(QStringLiteral("confcom.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
}

QByteArray Programme::LitConfCom() const {
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void Programme::Connecte() {
    EcritConfCom("Com1:");
    Demarre();
    Form1->MenuCommOuvrir->trigger();
    ASSERT_EQ(Form1->Connecte, 1) << (boxes.count() ? boxes.last().text : "");
}

// Call it before opening the dialog: the zero timer fires in whichever event loop runs next.
void Programme::PendantModal(std::function<void()> action) {
    QTimer::singleShot(0, std::move(action));
}

void Programme::PendantDialogue(QDialog* dialogue, std::function<void()> action) {
    auto* attente = new QTimer;
    auto debut = std::make_shared<QElapsedTimer>();
    debut->start();
    attente->setInterval(5);
    QObject::connect(attente, &QTimer::timeout, [=]() mutable {
        if (dialogue->isVisible() && action) {
            auto a = std::move(action);
            // Empty marks the action as run, so later ticks only wait for the dialog to close. A
            // moved-from std::function has no guaranteed state, hence the explicit null.
            action = nullptr;
            a();
        }
        if (!action && !dialogue->isVisible()) {
            attente->stop();
            // The timer has no parent, so each way out must delete it.
            attente->deleteLater();
        } else if (debut->elapsed() > 5000) {
            ADD_FAILURE() << "dialog still open after 5 s";
            dialogue->reject();
            attente->stop();
            attente->deleteLater();
        }
    });
    attente->start();
}

// The condition is tested before the clock, so one that already holds succeeds without processing
// an event, even with `ms` at 0.
bool Programme::Attend(const std::function<bool()>& condition, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::vector<std::string> Textes(const MessageBoxRecorder& boxes) {
    std::vector<std::string> t;
    for (const auto& b : boxes.boxes()) t.push_back(b.text);
    return t;
}

// Leaves no windows behind: the test calls Demarre or Connecte again. The engine is reset between
// stop and start, so the new line begins with the cleared state.
void Programme::NouvelleAlimentation() {
    if (Form1) DetruitFenetres();
    IndexEvenement = 0;
    RepriseBoucle = 0;
    supply.stop();
    supply.with([](alimsim::Engine& e) {
        e.state() = alimsim::State{};
        e.faults() = alimsim::Faults{};
        e.clearAnswers();
        e.clearLog();
        return 0;
    });
    ASSERT_TRUE(supply.start());
}

int DescripteursSur(const std::string& chemin) {
    int n = 0;
    const QDir fd(QStringLiteral("/proc/self/fd"));
    for (const QString& nom :
         fd.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char cible[512];
        const std::string lien = "/proc/self/fd/" + nom.toStdString();
        const ssize_t taille = readlink(lien.c_str(), cible, sizeof cible - 1);
        if (taille <= 0) continue;
        // readlink writes no terminating zero, so the length comes from its result.
        const std::string c(cible, static_cast<size_t>(taille));
        if (c == chemin || c == chemin + " (deleted)") ++n;
    }
    return n;
}

namespace {

double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

// Processor time covers all threads, so the share can exceed 1. It is divided by the time really
// elapsed, as the loop may end late: 5 ms used over 250 ms gives 0.02. `ms` must be positive.
double PartCpuAuRepos(int ms) {
    const double debut = CpuMs();
    QElapsedTimer t;
    t.start();
    QEventLoop boucle;
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    boucle.exec();
    return (CpuMs() - debut) / static_cast<double>(t.elapsed());
}

// Inverts the display converters by trial: each candidate is converted onto a copy of the module's
// own part and its segments compared, so the result follows whatever patterns the converters draw.
std::string Lecture(const MODULE3AFFICHEURS& m) {
    std::string texte = "?";
    for (const char* signe : {"+0", "+1", "-0", "-1", "+-0", "+-1"}) {
        AFFAVECSIGNE ref = m.signe;
        ConvertStringSigneEn7Seg(signe, &ref);
        bool pareil = true;
        for (int i = 0; i < 5; ++i) pareil &= ref.segments[i].allume == m.signe.segments[i].allume;
        if (pareil) texte = signe;
    }
    auto chiffre = [](const AFF7SEG& c) {
        for (int code = 0; code <= 10; ++code) {
            AFF7SEG ref = c;
            static_cast<void>(ConvertBcdEn7Seg(static_cast<int8_t>(code), &ref));
            bool pareil = true;
            for (int i = 0; i < 7; ++i) pareil &= ref.segments[i].allume == c.segments[i].allume;
            // Code 10 is reported as 'c'; the lowest matching code wins.
            if (pareil) return code == 10 ? 'c' : static_cast<char>('0' + code);
        }
        return '?';
    };
    texte += ' ';
    texte += chiffre(m.chiffres[0]);
    if (m.chiffres[0].pointAllume) texte += '.';
    texte += chiffre(m.chiffres[1]);
    return texte;
}

void Liste(std::initializer_list<EVENEMENT> evenements) {
    EffaceListe(Form1->Evenements);
    int k = 0;
    for (EVENEMENT e : evenements) {
        // Line numbers start at 1 and array indexes at 0: the third event has NoLigne 3 at index
        // 2. The caller's Mode is overwritten.
        e.NoLigne = k + 1;
        e.Mode = Form7->MenuTempoTempsRelatif->isChecked() ? kModeRelatif : kModeAbsolu;
        Form1->Evenements[k++] = e;
    }
    Form7->AfficheTable();
}

std::string Cellule(int rangee, int colonne) {
    return Form7->Table2->item(rangee - 1, colonne - 1)->text().toStdString();
}
