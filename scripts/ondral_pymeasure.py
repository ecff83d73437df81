"""PyMeasure driver for the Kalvor three-output supply held by Ondral's remote server (the window
or ``ondral-run --scpi``): raw socket, lines ended by LF, PyVISA's default ASCII encoding.

    from ondral_pymeasure import Ondral
    alim = Ondral("TCPIP0::127.0.0.1::5025::SOCKET")
    alim.voltage_b = 3.3
    print(alim.measured_voltage_b, alim.short_circuit_b)
    print(alim.check_errors())

Setpoints are sent as Python writes them (``%g``); the server rounds them to the supply's 0.1 V
and refuses what is out of the output's range. The ranges below are checked here first, so a
script learns of a bad value before anything is sent.
"""
import logging

from pymeasure.instruments import Instrument
from pymeasure.instruments.validators import strict_discrete_set, strict_range

log = logging.getLogger(__name__)
log.addHandler(logging.NullHandler())

# Each output's range, in volts.
PLAGES = {"A": (0.0, 15.0), "B": (2.0, 5.5), "C": (-15.0, 15.0)}


def _tension(sortie):
    bas, haut = PLAGES[sortie]
    return Instrument.control(
        f"APPL? {sortie}",
        f"APPL {sortie},%g",
        f"""A floating point property for output {sortie}'s setpoint in volts, as Ondral holds
        it; takes values from {bas:g} to {haut:g} V, rounded by the supply to 0.1 V.""",
        validator=strict_range,
        values=[bas, haut],
    )


def _relue(sortie):
    return Instrument.measurement(
        f"MEAS? {sortie}",
        f"""Reads output {sortie}'s voltage from the supply now, in volts.""",
    )


def _court_circuit(sortie):
    return Instrument.measurement(
        f"OUTP:PROT:TRIP? {sortie}",
        f"""Reads whether output {sortie} is short-circuited now (True or False).""",
        get_process=lambda v: bool(int(v)),
    )


class Ondral(Instrument):
    """The Kalvor supply through Ondral: outputs A, B and C, the keypad lock and the program of
    the open sequence window.

    .. code-block:: python

        alim = Ondral("TCPIP0::127.0.0.1::5025::SOCKET")
        alim.voltage_a = 12          # a ValueError past 0 .. 15 V, nothing sent
        alim.keypad_locked = True
        alim.run_program()
    """

    voltage_a = _tension("A")
    voltage_b = _tension("B")
    voltage_c = _tension("C")
    measured_voltage_a = _relue("A")
    measured_voltage_b = _relue("B")
    measured_voltage_c = _relue("C")
    short_circuit_a = _court_circuit("A")
    short_circuit_b = _court_circuit("B")
    short_circuit_c = _court_circuit("C")

    keypad_locked = Instrument.control(
        "SYST:KLOC?",
        "SYST:KLOC %d",
        """A boolean property for the supply's keypad lock.""",
        validator=strict_discrete_set,
        values={True: 1, False: 0},
        map_values=True,
    )

    program_running = Instrument.measurement(
        "PROG:STAT?",
        """Reads whether the open sequence window's program runs (True or False).""",
        get_process=lambda v: str(v).strip().upper() == "RUN",
    )

    def __init__(self, adapter, name="Ondral (Kalvor, 3 outputs)", **kwargs):
        kwargs.setdefault("visa_library", "@py")
        kwargs.setdefault("read_termination", "\n")
        kwargs.setdefault("write_termination", "\n")
        kwargs.setdefault("timeout", 5000)
        super().__init__(adapter, name, includeSCPI=True, **kwargs)

    def run_program(self):
        """Starts the program of the open sequence window once ("Cycle unique")."""
        self.write("PROG:STAT RUN")

    def stop_program(self):
        """Stops the program under way ("Arrêt")."""
        self.write("PROG:STAT STOP")

    def check_errors(self):
        """Reads the error queue until it is empty, logs each error and returns them as a list of
        (code, message) tuples, oldest first."""
        errors = []
        # 16 held plus the overflow entry: a bound, should the queue never empty.
        for _ in range(32):
            code, _, message = self.ask("SYST:ERR?").strip().partition(",")
            code = int(code)
            if code == 0:
                break
            message = message.strip().strip('"')
            log.error("%s: error %d, %s", self.name, code, message)
            errors.append((code, message))
        return errors
