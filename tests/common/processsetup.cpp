// Linked into every test executable: the process-wide setup the app's and the CLI's main() do first.
#include <openssl/crypto.h>

namespace {

// OpenSSL frees its state at exit unless told not to, while workers may still be using it; the mains
// turn that off before anything else touches OpenSSL, and so do the tests, or a test that ends with a
// worker still running reports OpenSSL's per-thread state as leaked.
const bool openSslKeepsItsStateToExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

} // namespace
