// A program whose tests put files in its working folder and read them back, by name.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

#include "programme.h"

class ProgrammeFichiers : public Programme {
  protected:
    std::string Chemin(const char* nom) const {
        return (dossier.path() + "/" + QString::fromUtf8(nom)).toStdString();
    }
    void Ecrit(const char* nom, const QByteArray& octets) const {
        QFile f(QString::fromStdString(Chemin(nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(octets), octets.size());
    }
    // Empty when the file cannot be read.
    QByteArray Lit(const char* nom) const {
        QFile f(QString::fromStdString(Chemin(nom)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
};
