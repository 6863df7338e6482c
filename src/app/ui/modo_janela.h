#pragma once
// The program with its window: dialog captions, the prompt and database error dialogs, the main window
// and the notification-area icon around the engine, until the window closes or a signal ends it.
class QApplication;

namespace pedivia {

class Engine;
class TInstanciaUnica;

int ExecutarComJanela(QApplication& app, Engine& engine, TInstanciaUnica& instancia);

}  // namespace pedivia
