// The program's windows, created once at start in a fixed order and kept until the end. Declared
// only: a room reaches a window through these pointers and that window's own header.
#pragma once

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm11;
class FenetreDistance;

extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
extern TForm4* Form4;
extern TForm5* Form5;
extern TForm6* Form6;
extern TForm7* Form7;
extern TForm8* Form8;
extern TForm9* Form9;
extern TForm10* Form10;
extern TForm11* Form11;
// "Sécurité et commande à distance...": created last, over TForm1::ReglagesDistance, which is
// read from distance.dat just before it.
extern FenetreDistance* FormDistance;

// The windows' creation (creefenetres.cpp, which alone includes every window). Creates them in
// the order main window, serial settings, value entry, preferences, exchange log, automated
// sequence, periodic signals, free-hand curve, ramp, line entry, about, then the remote and
// safety settings; then the remote server, not started.
void CreeFenetres();
// Destroys the server, then the windows in the reverse order (for tests that start the program
// afresh).
void DetruitFenetres();
