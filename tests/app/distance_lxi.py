#!/usr/bin/env python3
"""The one-shot command line tool `lxi scpi --raw` against the program on 127.0.0.1:PORT,
connected to the simulated supply: each call is a connection of its own, one line out, its
answer back, then closed.

    distance_lxi.py PORT

Exit status 0 when every check holds, 1 otherwise, 2 for bad arguments, 77 when `lxi` is not
installed (Debian package lxi-tools).
"""
import shutil
import subprocess
import sys


def main(argv):
    if len(argv) != 2 or not argv[1].isdigit():
        print("usage: distance_lxi.py PORT", file=sys.stderr)
        return 2
    lxi = shutil.which("lxi")
    if lxi is None:
        print("lxi is not installed (apt-get install lxi-tools): skipped")
        return 77
    echecs = []

    def scpi(ligne, delai=5):
        p = subprocess.run([lxi, "scpi", "--raw", "-a", "127.0.0.1", "-p", argv[1],
                            "-t", str(delai), ligne], capture_output=True, timeout=30)
        if any(b > 0x7F for b in p.stdout):
            echecs.append(f"{ligne!r}: not ASCII: {p.stdout!r}")
        return p.returncode, p.stdout.decode("ascii", "replace").strip()

    def verifie(ligne, ok):
        code, reponse = scpi(ligne)
        print(f"{ligne!r} -> {code}, {reponse!r}")
        if code != 0 or not ok(reponse):
            echecs.append(f"{ligne!r}: status {code}, {reponse!r}")

    # Calls one after the other: each one's slot is free again for the next.
    for _ in range(8):
        verifie("*IDN?", lambda r: r.startswith("Kalvor,Ondral,"))
    # A setpoint from one call is what the next ones read; a refusal is in its own call's queue.
    verifie("APPL B,3.3", lambda r: r == "")
    verifie("MEAS? B", lambda r: abs(float(r) - 3.3) < 1e-9)
    verifie("APPL C,-7.5;APPL? C;MEAS? C", lambda r: r == "-7.5;-7.5")
    verifie("APPL A,20;SYST:ERR?", lambda r: r.startswith("-222,"))
    verifie("SYST:ERR:COUNT?", lambda r: r == "0")

    # A detail in French words, read at ASCII.
    verifie("SYST:VERS?", lambda r: r == "1999.0")
    verifie("PROG:STAT RUN;SYST:ERR?",
            lambda r: r.startswith("-200,") and "fenetre de sequence fermee" in r)

    if echecs:
        print(f"{len(echecs)} failed:", *echecs, sep="\n  ", file=sys.stderr)
        return 1
    print("every check held")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
