#pragma once

class QApplication;
class QWidget;

// What every run of the terminal sets on the application before its first
// window: the name, Qt's own texts in Portuguese and the window conventions. Window titles are exactly their
// captions: no application name is appended to them.
void configurarAplicacao(QApplication &app);

// SIGTERM and SIGINT (a station shut down) end the program as closing it
// does, without the confirmation: tickets still on their way get the same
// few seconds.
void encerrarComSinais(QWidget *janela);
// The signal that ended the program that way (0: none). The program then
// exits with 128 + its number, as a shell reports it, so that the kiosk
// session tells it from the operator's own close.
int sinalDeEncerramento();
