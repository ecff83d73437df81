// The remote server of the running program: raw TCP, one SCPI line per message, up to
// kClientsScpiMax clients, each with its own error queue. Every line runs on the window's own
// thread, a few per pass of the event loop, on the target it was given.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

class CIBLESCPI;

class ServeurScpi : public QObject {
    Q_OBJECT
  public:
    // What a socket holds of one client's bytes, and the answers a client has not read yet past
    // which its lines wait until it reads: a flood stays in the kernel and in the client.
    static constexpr qint64 kTamponLecture = 64 * 1024;
    static constexpr qint64 kReponsesEnAttenteMax = 64 * 1024;

    explicit ServeurScpi(CIBLESCPI& cible, QObject* parent = nullptr);
    ~ServeurScpi() override;

    // Listens on `adresse` ("127.0.0.1" unless asked otherwise) and `port` (0: any free one).
    // False when it cannot, after one box; the program goes on without the server.
    bool Demarre(const QString& adresse, uint16_t port);
    void Arrete();
    bool Actif() const;
    QString Adresse() const;
    uint16_t Port() const;  // the port listened on, also when 0 was asked
    int NombreClients() const;
    // Lines run and passes of the event loop made since creation: how a flood shares the loop
    // with the other clients, for the tests and the benchmark.
    uint64_t LignesExecutees() const;
    uint64_t Passes() const;

  signals:
    // Started, stopped, a client came or went: the status bar follows.
    void EtatChange();

  private:
    struct Prive;
    struct Client;
    void Accepte();
    void Depart(Client* c);
    void PrevoitPasse();
    void Passe();
    void TraiteClient(Client& c);
    void Nettoie();
    Prive* d_;
};

// The running program's server, made with the windows and destroyed before them (fenetres.cpp);
// not listening until started.
extern ServeurScpi* Serveur;
