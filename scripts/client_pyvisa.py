#!/usr/bin/env python3
"""Drives Ondral's remote control as a lab script does: PyVISA with its pure-Python backend on
the raw socket resource.

    client_pyvisa.py PORT [HOST]

Ondral must be running with its server on HOST:PORT (127.0.0.1 by default) and connected to a
supply. Prints each exchange; exit status 0 when every answer is the expected one, 1 otherwise,
2 for bad arguments or when PyVISA cannot be imported.
"""
import sys


def main(argv):
    if len(argv) not in (2, 3) or not argv[1].isdigit():
        print("usage: client_pyvisa.py PORT [HOST]", file=sys.stderr)
        return 2
    port = int(argv[1])
    host = argv[2] if len(argv) == 3 else "127.0.0.1"
    try:
        import pyvisa
    except ImportError as e:
        print(f"PyVISA is not installed: {e}", file=sys.stderr)
        return 2

    rm = pyvisa.ResourceManager("@py")
    alim = rm.open_resource(
        f"TCPIP0::{host}::{port}::SOCKET",
        read_termination="\n",
        write_termination="\n",
        timeout=5000,
    )
    failures = []

    def check(what, answer, ok):
        print(f"{what!r} -> {answer!r}")
        if not ok:
            failures.append(what)

    try:
        idn = alim.query("*IDN?")
        check("*IDN?", idn, idn.startswith("Kalvor,Ondral,"))

        alim.write("APPL B,3.3")
        mesure = alim.query("MEAS? B")
        check("MEAS? B", mesure, abs(float(mesure) - 3.3) < 1e-9)
        erreur = alim.query("SYST:ERR?")
        check("SYST:ERR?", erreur, erreur.startswith("0,"))

        alim.write("APPL A,20")
        erreur = alim.query("SYST:ERR?")
        check("SYST:ERR? after APPL A,20", erreur, erreur.startswith("-222,"))
        tenue = alim.query("APPL? A")
        check("APPL? A", tenue, float(tenue) <= 15.0)
    except (pyvisa.errors.VisaIOError, ValueError) as e:
        print(f"exchange failed: {e}", file=sys.stderr)
        failures.append(str(e))
    finally:
        alim.close()
        rm.close()

    if failures:
        print(f"{len(failures)} failed: {failures}", file=sys.stderr)
        return 1
    print("every answer as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
