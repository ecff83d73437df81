#include "bench_setup.h"

#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fenetres.h"
#include "form1.h"

Summary Summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

double MsOf(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double ThreadCpuSeconds() {
    rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool BenchProgram::StartConnected() {
    QDir::setCurrent(folder_.path());
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();
    if (!supply.start()) {
        std::fprintf(stderr, "the simulated supply did not start\n");
        return false;
    }
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
    CreeFenetres();
    windows_ = true;
    Form1->show();
    Form1->MenuCommOuvrir->trigger();
    if (Form1->Connecte != 1) {
        std::fprintf(stderr, "no connection\n");
        return false;
    }
    return true;
}

BenchProgram::~BenchProgram() {
    if (windows_) DetruitFenetres();
}
