// The page's entry point: the same game as the desktop's, with its data directory in
// IndexedDB (mounted by web_runtime.js before main) and its arguments from the page's address.
#include <emscripten.h>

#include "app/runner.hpp"
#include "platform/web/web_platform.hpp"

int main(int argc, char** argv) {
    platform::web::installDurableFiles();
    platform::web::forwardVisibility();
    int rc = app::runMain(argc, argv);
    // A page has no exit status: the test driver reads it from the console.
    EM_ASM({ console.log('SSEXIT ' + $0); }, rc);
    return rc;
}
