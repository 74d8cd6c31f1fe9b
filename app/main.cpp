/*
 * Passes the command line to Application::main and returns its exit code.
 */
#include "app/Application.h"

int main(int argc, char** argv) { return ironroad::Application::main(argc, argv); }
