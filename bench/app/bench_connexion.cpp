// Connect to a supply that does not answer: how long until the user sees the lost-link box.
// Each round starts the program afresh on its own simulated supply.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "alimsim/server.h"
#include "application.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/messageboxrecorder.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    QTemporaryDir dossier;
    QDir::setCurrent(dossier.path());
    QFile f(QStringLiteral("confcom.dat"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();

    constexpr int kTours = 10;
    std::vector<double> ms;
    for (int i = 0; i < kTours; ++i) {
        alimsim::PtyServer supply;
        if (!supply.start()) return 1;
        supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        MessageBoxRecorder boxes;
        QElapsedTimer t;
        double jusquALaBoite = -1;
        boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
            if (jusquALaBoite < 0) jusquALaBoite = static_cast<double>(t.nsecsElapsed()) / 1e6;
        });
        CreeFenetres();
        t.start();
        Form1->MenuCommOuvrir->trigger();
        DetruitFenetres();
        if (boxes.count() != 1 || jusquALaBoite < 0) {
            std::fprintf(stderr, "round %d: expected one lost-link box, got %zu\n", i,
                         boxes.count());
            return 1;
        }
        ms.push_back(jusquALaBoite);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "connect to a silent supply, %d rounds: time to the lost-link box "
        "min %.1f ms, median %.1f ms, max %.1f ms (target < 1000 ms)\n",
        kTours, ms.front(), ms[ms.size() / 2], ms.back());
    return ms.back() < 1000.0 ? 0 : 2;
}
