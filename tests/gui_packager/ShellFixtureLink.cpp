// The shell's widget-test fixture and application object, built into this test program too.
#include "gui_app/QtEnvironment.cpp"
#include "gui_app/ShellFixture.cpp"
