#!/usr/bin/env python3
"""The PyMeasure driver scripts/ondral_pymeasure.py against the program on 127.0.0.1:PORT,
connected to the simulated supply, at PyVISA's default encoding (ASCII).

    distance_pymeasure.py PORT

Exit status 0 when every check holds, 1 otherwise (each failure said), 2 for bad arguments.
"""
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))


def main(argv):
    if len(argv) != 2 or not argv[1].isdigit():
        print("usage: distance_pymeasure.py PORT", file=sys.stderr)
        return 2
    from ondral_pymeasure import Ondral

    alim = Ondral(f"TCPIP0::127.0.0.1::{argv[1]}::SOCKET")
    echecs = []

    def verifie(quoi, obtenu, ok):
        print(f"{quoi}: {obtenu!r}")
        if not ok:
            echecs.append(f"{quoi}: {obtenu!r}")

    def vide(quoi):
        erreurs = alim.check_errors()
        verifie(quoi, erreurs, erreurs == [])

    def refuse(attribut, valeur):
        try:
            setattr(alim, attribut, valeur)
        except ValueError:
            return True
        return False

    try:
        verifie("encoding", alim.adapter.connection.encoding,
                alim.adapter.connection.encoding == "ascii")
        verifie("id", alim.id, alim.id.startswith("Kalvor,Ondral,"))
        vide("errors at start")  # each client has a queue of its own

        # Each output: a setpoint within its range, held and read back as sent.
        for sortie, valeur in (("a", 12), ("b", 3.3), ("c", -7.5)):
            setattr(alim, f"voltage_{sortie}", valeur)
            tenue = getattr(alim, f"voltage_{sortie}")
            verifie(f"voltage_{sortie} after {valeur}", tenue, abs(tenue - valeur) < 1e-9)
            relue = getattr(alim, f"measured_voltage_{sortie}")
            verifie(f"measured_voltage_{sortie}", relue, abs(relue - valeur) < 1e-9)
            verifie(f"short_circuit_{sortie}", getattr(alim, f"short_circuit_{sortie}"),
                    getattr(alim, f"short_circuit_{sortie}") is False)
        vide("errors after the setpoints")

        # A short circuit on B, then none, through the simulated supply's fault commands: each
        # flag follows, the others stay down.
        for faute, attendu in (("B", {"a": False, "b": True, "c": False}),
                               ("none", {"a": False, "b": False, "c": False})):
            with open(os.environ["ONDRAL_ALIMSIM_COMMANDES"], "w") as commandes:
                commandes.write(f"short {faute}\n")
            for _ in range(2000):
                if alim.short_circuit_b is attendu["b"]:
                    break
            obtenu = {s: getattr(alim, f"short_circuit_{s}") for s in "abc"}
            verifie(f"short circuits after 'short {faute}'", obtenu, obtenu == attendu)
        vide("errors after the short circuits")

        # The range validator refuses before anything is sent: the setpoints stay.
        for attribut, valeur, tenue in (("voltage_a", 15.1, 12), ("voltage_a", -0.1, 12),
                                        ("voltage_b", 1.9, 3.3), ("voltage_b", 5.6, 3.3),
                                        ("voltage_c", -15.5, -7.5), ("voltage_c", 16, -7.5)):
            verifie(f"{attribut} = {valeur} refused", valeur, refuse(attribut, valeur))
            verifie(f"{attribut} kept", getattr(alim, attribut),
                    abs(getattr(alim, attribut) - tenue) < 1e-9)
        vide("errors after the refusals")

        for verrou in (True, False):
            alim.keypad_locked = verrou
            verifie(f"keypad_locked after {verrou}", alim.keypad_locked,
                    alim.keypad_locked is verrou)
        verifie("program_running", alim.program_running, alim.program_running is False)

        # What the server refuses comes back from check_errors in order, then the queue is empty.
        alim.write("FOO:BAR")
        alim.write("APPL A,20")
        erreurs = alim.check_errors()
        verifie("check_errors", erreurs, [c for c, _ in erreurs] == [-113, -222] and
                all(isinstance(m, str) and m for _, m in erreurs))
        vide("check_errors again")

        # The server's number syntax (rounded on the decimal text) and ASCII error details.
        version = alim.ask("SYST:VERS?").strip()
        verifie("SYST:VERS?", version, version == "1999.0")
        for valeur, tenue in ((3.25, 3.3), (3.24, 3.2), (4.0, 4.0), (0.000255e4, 2.6)):
            alim.voltage_b = valeur
            verifie(f"voltage_b after {valeur:g}", alim.voltage_b,
                    abs(alim.voltage_b - tenue) < 1e-9)
        alim.voltage_c = -7.45
        verifie("voltage_c after -7.45", alim.voltage_c, abs(alim.voltage_c + 7.5) < 1e-9)
        # No sequence window is open: the refusal's detail has French words, read at ASCII;
        # a stop is always taken.
        alim.run_program()
        erreurs = alim.check_errors()
        verifie("run_program, no sequence window", erreurs,
                len(erreurs) == 1 and erreurs[0][0] == -200 and
                "fenetre de sequence fermee" in erreurs[0][1])
        alim.stop_program()
        verifie("program_running after stop_program", alim.program_running,
                alim.program_running is False)
        vide("errors at the end")
    except Exception as e:  # a VISA error, a wrong answer or a decoding error: said, not raised
        print(f"exchange failed: {type(e).__name__}: {e}", file=sys.stderr)
        echecs.append(f"{type(e).__name__}: {e}")
    finally:
        alim.adapter.connection.close()

    if echecs:
        print(f"{len(echecs)} failed:", *echecs, sep="\n  ", file=sys.stderr)
        return 1
    print("every check held")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
