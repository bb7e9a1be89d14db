/*
 * Hands the command line to runMain and returns its exit code.
 */
#include "app/runner.hpp"

int main(int argc, char** argv) { return app::runMain(argc, argv); }
