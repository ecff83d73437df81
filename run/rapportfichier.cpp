#include "rapportfichier.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

struct RAPPORTFICHIER::FORCAGE {
    std::mutex verrou;
    std::condition_variable reveil;
    off_t demande = 0;  // bytes written that are to be forced
    off_t force = 0;    // bytes on the disk
    int erreur = 0;     // errno of the first forcing that failed
    bool fin = false;
    std::thread fil;

    // Should a path forget FermeRapportFichier, the thread still ends rather than abort.
    ~FORCAGE() {
        if (!fil.joinable()) return;
        {
            std::lock_guard<std::mutex> v(verrou);
            fin = true;
        }
        reveil.notify_one();
        fil.join();
    }
};

namespace {

std::string Raison(int code) { return std::strerror(code); }

// All of `texte` at the file's end; false with errno set when any of it could not go.
bool EcritTout(int fd, const std::string& texte) {
    std::size_t fait = 0;
    while (fait < texte.size()) {
        const ssize_t n = write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        fait += static_cast<std::size_t>(n);
    }
    return true;
}

// The data on the disk, not only in the page cache: a power loss keeps the rows so far.
bool Force(int fd) { return fdatasync(fd) == 0; }

// The forcing thread: each time rows were written, one fdatasync for all of them. It stops at
// the first failure, or once told to and nothing is left to force.
void Forcage(RAPPORTFICHIER::FORCAGE& f, int fd) {
    std::unique_lock<std::mutex> verrou(f.verrou);
    for (;;) {
        f.reveil.wait(verrou, [&f] { return f.fin || f.demande > f.force; });
        if (f.demande == f.force) return;  // told to end, everything forced
        const off_t cible = f.demande;
        verrou.unlock();
        const int code = Force(fd) ? 0 : errno;
        verrou.lock();
        f.force = cible;
        if (code != 0) {
            f.erreur = code;
            return;
        }
    }
}

// The forcing thread's failure, once: false with the message.
bool EchecForcage(RAPPORTFICHIER& r, std::string& erreur) {
    int code = 0;
    {
        std::lock_guard<std::mutex> verrou(r.forcage->verrou);
        code = r.forcage->erreur;
    }
    if (code == 0 || r.enPanne) return true;
    r.enPanne = true;
    erreur = r.chemin + " : écriture du rapport sur le disque impossible (" + Raison(code) +
             ") ; les lignes après la " + std::to_string(r.lignes) + "e sont incertaines";
    return false;
}

// The new file's name in its folder survives a power loss too.
void ForceDossier(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    const std::string dossier =
        barre == std::string::npos ? "." : (barre == 0 ? "/" : chemin.substr(0, barre));
    const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    static_cast<void>(fsync(fd));
    close(fd);
}

}  // namespace

bool OuvreRapportFichier(RAPPORTFICHIER& r, const std::string& chemin, const std::string& sequence,
                         const COLONNESRAPPORT& colonnes, FORMATCSV format, std::string& erreur) {
    r = RAPPORTFICHIER{};
    const std::string nom = "--rapport " + chemin + " : ";
    // A link is followed only when it is the user's own: another user's link (in a shared
    // folder such as /tmp) would make the report overwrite whatever it points at. Anything that
    // is not a link now is opened without following one, should a link replace it meanwhile.
    int drapeaux = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat lien {};
    const bool existe = lstat(chemin.c_str(), &lien) == 0;
    if (existe && S_ISLNK(lien.st_mode)) {
        if (lien.st_uid != geteuid()) {
            erreur = nom + "lien symbolique d'un autre utilisateur, refusé";
            return false;
        }
    } else {
        drapeaux |= O_NOFOLLOW;
    }
    // Refused before it is opened: opening a named pipe or a device may wait, or act on it.
    struct stat avant {};
    if (existe && stat(chemin.c_str(), &avant) == 0 && !S_ISREG(avant.st_mode)) {
        erreur = nom + (S_ISDIR(avant.st_mode) ? "c'est un dossier"
                                               : "ce n'est pas un fichier ordinaire");
        return false;
    }
    // O_NONBLOCK: should a named pipe take the file's place meanwhile, no wait for a reader.
    const int fd = open(chemin.c_str(), drapeaux, 0644);
    if (fd < 0) {
        erreur = nom + "impossible d'écrire le rapport (" + Raison(errno) + ")";
        return false;
    }
    auto refuse = [&](const std::string& texte) {
        close(fd);
        if (!existe) unlink(chemin.c_str());
        erreur = nom + texte;
        return false;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return refuse("impossible d'écrire le rapport (" + Raison(errno) + ")");
    if (!S_ISREG(st.st_mode)) return refuse("ce n'est pas un fichier ordinaire");
    // Root may write a file without write permission; a read-only report is the user's own
    // "keep this", so it is refused for everyone.
    if ((st.st_mode & 0222) == 0) return refuse("fichier en lecture seule");
    struct stat seq {};
    if (stat(sequence.c_str(), &seq) == 0 && seq.st_dev == st.st_dev && seq.st_ino == st.st_ino)
        return refuse("c'est le fichier de séquence lui-même");
    const std::string entete = ConvertitCsv(EnteteCsvRapport(colonnes) + "\n", format);
    if (ftruncate(fd, 0) != 0 || !EcritTout(fd, entete) || !Force(fd))
        return refuse("impossible d'écrire le rapport (" + Raison(errno) + ")");
    if (!existe) ForceDossier(chemin);
    r.fd = fd;
    r.chemin = chemin;
    r.colonnes = colonnes;
    r.format = format;
    r.taille = static_cast<off_t>(entete.size());
    r.forcage = std::make_shared<RAPPORTFICHIER::FORCAGE>();
    r.forcage->demande = r.forcage->force = r.taille;
    sigset_t tous, masque;
    sigfillset(&tous);
    pthread_sigmask(SIG_SETMASK, &tous, &masque);
    r.forcage->fil = std::thread(Forcage, std::ref(*r.forcage), fd);
    pthread_sigmask(SIG_SETMASK, &masque, nullptr);
    return true;
}

bool AjouteRapportFichier(RAPPORTFICHIER& r, const LIGNERAPPORT& ligne, std::string& erreur) {
    if (r.fd < 0 || r.enPanne) return true;
    if (!EchecForcage(r, erreur)) return false;
    // One write per row: a process killed between two rows leaves whole lines.
    const std::string texte = ConvertitCsv(LigneCsvRapport(ligne, r.colonnes) + "\n", r.format);
    if (EcritTout(r.fd, texte)) {
        r.taille += static_cast<off_t>(texte.size());
        ++r.lignes;
        {
            std::lock_guard<std::mutex> verrou(r.forcage->verrou);
            r.forcage->demande = r.taille;
        }
        r.forcage->reveil.notify_one();
        return true;
    }
    const int code = errno;
    r.enPanne = true;
    // What went of the row is cut off, so the file still reads as CSV.
    static_cast<void>(ftruncate(r.fd, r.taille));
    erreur = r.chemin + " : écriture du rapport impossible (" + Raison(code) +
             ") ; il s'arrête à " + std::to_string(r.lignes) + " lignes, le déroulement continue";
    return false;
}

bool FermeRapportFichier(RAPPORTFICHIER& r, std::string& erreur) {
    if (r.fd < 0) return true;
    {
        std::lock_guard<std::mutex> verrou(r.forcage->verrou);
        r.forcage->fin = true;
    }
    r.forcage->reveil.notify_one();
    r.forcage->fil.join();
    const bool fait = EchecForcage(r, erreur);
    close(r.fd);
    r.fd = -1;
    return fait;
}
