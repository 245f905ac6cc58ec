/* Test-only, preloaded into a 64-bit Arm program: the kernel's hardware capabilities without
   Advanced SIMD and the cryptographic extension, as a processor without them reports them, so
   that the library chooses its plain paths. (qemu-user offers no processor model without
   them.) Only calls through the dynamic linker see this; glibc's own reads do not. */
#define _GNU_SOURCE
#include <asm/hwcap.h>
#include <dlfcn.h>
#include <sys/auxv.h>

unsigned long getauxval(unsigned long type) {
    unsigned long (*real)(unsigned long) = (unsigned long (*)(unsigned long))dlsym(RTLD_NEXT, "getauxval");
    const unsigned long value = real(type);
    return type == AT_HWCAP ? value & ~(unsigned long)(HWCAP_ASIMD | HWCAP_AES | HWCAP_PMULL | HWCAP_SHA1 | HWCAP_SHA2)
                            : value;
}
