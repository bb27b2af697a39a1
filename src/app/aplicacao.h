#pragma once

class QApplication;
class QWidget;

// What every run of the terminal sets on the application before its first
// window: the name, Qt's own texts in Portuguese, the window conventions and
// the wait cursor while the database works. Window titles are exactly their
// captions: no application name is appended to them.
void configurarAplicacao(QApplication &app);

// SIGTERM and SIGINT (a station shut down) end the program as closing it
// does, without the confirmation: tickets still on their way get the same
// few seconds.
void encerrarComSinais(QWidget *janela);
