#!/usr/bin/env python3
"""A setpoint then its read-back (`VOLT` + `MEAS?`), as a lab script writes them, timed from two
clients of the server on 127.0.0.1:PORT in turns: PyVISA's pure-Python backend as it comes
(Nagle on) and a raw socket with TCP_NODELAY. Run by bench_distance.

    paire_pyvisa.py PORT PAIRS

Prints one line per pair, `pyvisa <ms>` or `brut <ms>`; exit status 1 when an answer is wrong,
2 for bad arguments, 3 when PyVISA cannot be imported.
"""
import socket
import sys
import time


def main(argv):
    if len(argv) != 3 or not argv[1].isdigit() or not argv[2].isdigit():
        print("usage: paire_pyvisa.py PORT PAIRS", file=sys.stderr)
        return 2
    port, paires = int(argv[1]), int(argv[2])
    try:
        import pyvisa
    except ImportError as e:
        print(f"PyVISA is not installed: {e}", file=sys.stderr)
        return 3

    rm = pyvisa.ResourceManager("@py")
    visa = rm.open_resource(
        f"TCPIP0::127.0.0.1::{port}::SOCKET",
        read_termination="\n",
        write_termination="\n",
        timeout=5000,
    )
    brut = socket.create_connection(("127.0.0.1", port), timeout=5)
    brut.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    recu = b""

    def paire_brute(ligne):
        nonlocal recu
        brut.sendall(ligne.encode("ascii") + b"\n")
        brut.sendall(b"MEAS?\n")
        while b"\n" not in recu:
            morceau = brut.recv(4096)
            if not morceau:
                raise OSError("closed by the server")
            recu += morceau
        reponse, recu = recu.split(b"\n", 1)
        return reponse.decode("ascii")

    def paire_pyvisa(ligne):
        visa.write(ligne)
        return visa.query("MEAS?")

    try:
        # One pair each first: connections and the interpreter warmed up.
        for nom, paire in (("pyvisa", paire_pyvisa), ("brut", paire_brute)):
            paire("VOLT 3.3")
        for i in range(2 * paires):
            nom, paire = (("pyvisa", paire_pyvisa), ("brut", paire_brute))[i % 2]
            valeur = "3.4" if (i // 2) % 2 == 0 else "3.3"
            t0 = time.perf_counter()
            reponse = paire("VOLT " + valeur)
            ms = (time.perf_counter() - t0) * 1000.0
            if abs(float(reponse) - float(valeur)) > 1e-9:
                print(f"VOLT {valeur} then MEAS? gave {reponse!r}", file=sys.stderr)
                return 1
            print(f"{nom} {ms:.4f}")
    except (pyvisa.errors.VisaIOError, OSError, ValueError) as e:
        print(f"exchange failed: {e}", file=sys.stderr)
        return 1
    finally:
        brut.close()
        visa.close()
        rm.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
