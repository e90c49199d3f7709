#include "md5digest.h"

#include "textbuf.h"

#include <md5.h>

namespace qv {

bool Md5(const void* data, std::size_t size, std::uint8_t (&digest)[kMd5Size]) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, static_cast<const std::uint8_t*>(data), size);
    MD5Final(digest, &ctx);
    SecureWipe(&ctx, sizeof ctx); // the last block of the input may be a password
    return true;
}

} // namespace qv
