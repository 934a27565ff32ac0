// Keeps one module password in the secret service the way PrintBench does, so that the
// program's first window is timed with a password to load.
//   remember_one MODULE_KEY
#include "shell/secret_store.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: remember_one MODULE_KEY\n");
        return 2;
    }
    return pb::StoreSecret(argv[1], "0BADCAFE") == pb::SecretOutcome::Done ? 0 : 1;
}
