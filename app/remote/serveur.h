// The remote server of the running program: the shared SCPI transport (remote/transport.h)
// driven from the window's event loop. Its descriptors are watched by QSocketNotifier, a
// zero-time timer passes again while lines wait, and every line runs on the window's own
// thread, a few per pass and at most one exchange with the supply per pass, on the target it
// was given.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class CIBLESCPI;

class ServeurScpi : public QObject {
    Q_OBJECT
  public:
    // The answers a client has not read yet past which its lines wait until it reads (the
    // kernel's buffers full first): a flood stays in the kernel and in the client.
    static constexpr qint64 kReponsesEnAttenteMax = 64 * 1024;

    explicit ServeurScpi(CIBLESCPI& cible, QObject* parent = nullptr);
    ~ServeurScpi() override;

    // Listens on `adresse` ("127.0.0.1" unless asked otherwise) and `port` (0: any free one).
    // False when it cannot, after one box; the program goes on without the server.
    bool Demarre(const QString& adresse, uint16_t port);
    // Stops listening and closes every client at once; what they had sent is not run.
    void Arrete();
    bool Actif() const;
    QString Adresse() const;
    uint16_t Port() const;  // the port listened on, also when 0 was asked
    int NombreClients() const;
    // Lines run, passes of the event loop made and newcomers told the server is full since
    // creation: how a flood shares the loop with the other clients, for the tests and the
    // benchmark.
    uint64_t LignesExecutees() const;
    uint64_t Passes() const;
    uint64_t Refuses() const;
    // The most answers waiting here for one client (the kernel took no more).
    qint64 ReponsesEnAttente() const;
    // The clock silences are measured on (MonotonicMs unless a test gives another).
    void RegleHorloge(std::function<int64_t()> horloge);

  signals:
    // Started, stopped, a client came or went: the status bar follows.
    void EtatChange();

  private:
    struct Prive;
    void Passe();
    void PrevoitPasse();
    void Suit();
    void Oublie(int fd);
    Prive* d_;
};

// The running program's server, made with the windows and destroyed before them (fenetres.cpp);
// not listening until started.
extern ServeurScpi* Serveur;
