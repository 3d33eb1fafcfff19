// A PAM module for the tests: it refuses with "maximum number of tries exceeded" while the
// environment variable TIVRA_TEST_PAM_LOCKOUT is "1" and stays out of the way otherwise, like an
// account locked by a failed-login counter.
#include <security/pam_modules.h>

#include <cstdlib>

extern "C" {

PAM_EXTERN int pam_sm_authenticate(pam_handle_t*, int, int, const char**) {
    const char* locked = std::getenv("TIVRA_TEST_PAM_LOCKOUT");
    return locked && locked[0] == '1' ? PAM_MAXTRIES : PAM_IGNORE;
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t*, int, int, const char**) {
    return PAM_IGNORE;
}

} // extern "C"
