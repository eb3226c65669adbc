/*
 * Turns bytes into hexadecimal text, SHA-256 digests (through OpenSSL) and 128-bit XXH3 digests.
 * The one-shot SHA-256 functions and the file reader all run through the streaming Sha256 class,
 * whose OpenSSL context lives behind impl_. quickDigest() keeps its own XXH3 state and reads from
 * a descriptor the caller opened and still owns, while sha256HexOfFile() opens and closes its own.
 */
#include "support/hashing.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// The digest in the widest vector instructions the processor has.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace orv::Hashing {

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

struct Sha256::Impl {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  if (impl_->ctx == nullptr || EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // a null one does nothing.
    EVP_MD_CTX_free(impl_->ctx);
    throw std::runtime_error("SHA-256 is unavailable");
  }
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(impl_->ctx);
}

void Sha256::update(const void* data, std::size_t size) {
  // An empty view may carry a null pointer, so a size of 0 never reaches OpenSSL.
  if (size > 0) EVP_DigestUpdate(impl_->ctx, data, size);
}

Digest Sha256::finish() {
  Digest d{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(impl_->ctx, d.data(), &len);
  // Finalising ends the context's use, so it is started afresh: the next update() begins a new
  // message.
  EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
  return d;
}

std::string Sha256::finishHex() {
  Digest d = finish();
  return hex(d);
}

Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 h;
  h.update(bytes.data(), bytes.size());
  return h.finish();
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  return hex(sha256(bytes));
}

std::string sha256Hex(std::string_view bytes) {
  return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<QuickDigest> quickDigest(int fd, std::uint64_t offset, std::uint64_t length) {
  XXH3_state_t* state = XXH3_createState();
  if (state == nullptr) {
    errno = ENOMEM;
    return std::nullopt;
  }
  const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> owner(state,
                                                                              XXH3_freeState);
  XXH3_128bits_reset(state);
  // Small enough to stay in the processor's cache between the read and the digest.
  std::vector<std::uint8_t> block(std::min<std::uint64_t>(length, 256 * 1024));
  while (length > 0) {
    // pread leaves the descriptor's own position alone. The last request is clipped to what
    // remains: 600 KiB in full reads goes as 256, 256 and 88.
    const auto n = ::pread(fd, block.data(), std::min<std::uint64_t>(length, block.size()),
                           static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Reading nothing sets no errno, so one is supplied for the caller.
      if (n == 0) errno = EIO;  // the file ends early
      return std::nullopt;
    }
    XXH3_128bits_update(state, block.data(), static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  XXH128_canonical_t canonical;
  // The canonical form has a fixed byte order, so the digest is the same on every processor.
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state));
  QuickDigest d;
  std::copy(std::begin(canonical.digest), std::end(canonical.digest), d.begin());
  return d;
}

std::string sha256HexOfFile(const std::string& path, std::error_code& error) {
  error.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  Sha256 h;
  std::vector<std::uint8_t> buffer(1 << 20);
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken before close(), which may overwrite errno.
      error = std::error_code(errno, std::generic_category());
      ::close(fd);
      return {};
    }
    if (n == 0) break;
    h.update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return h.finishHex();
}

}  // namespace orv::Hashing
