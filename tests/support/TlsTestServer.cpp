#include "tests/support/TlsTestServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/TestEnvironment.h"

namespace fenk::test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Builds the extension from its text form, as in an OpenSSL configuration file. The context names
// issuer and subject because some values are worked out from them: "hash" is computed from the
// subject's public key.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) {
    throw std::runtime_error(std::string("cannot make the extension ") + value);
  }
  // X509_add_ext appends a copy (-1 means at the end), so the extension made here is still ours to
  // free.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `name`, signed by `issuerKey` as `issuer` (itself when null:
// then it is an authority).
Cert MakeCert(EVP_PKEY* key, const char* name, EVP_PKEY* issuerKey, X509* issuer, long serial) {
  Cert cert(X509_new());
  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago until a day from now, so a small clock difference does no harm.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // A self-signed certificate is its own signer, so its subject must be filled in before it is
  // copied as the issuer's name.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
  }
  AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // The signature covers everything set above, so it comes last: a later change would make it
  // invalid.
  X509_sign(cert.get(), issuerKey, EVP_sha256());
  return cert;
}

}  // namespace

// Members are initialised in the order declared, and each certificate uses keys and certificates
// above it, so the order must stay. The stranger carries the same names as the server, which
// leaves the missing trust in its issuer as the reason to reject it.
struct TestCertificates::Impl {
  Key authorityKey{EVP_EC_gen("P-256")};
  Cert authority{
      MakeCert(authorityKey.get(), "Fenk Test Authority", authorityKey.get(), nullptr, 1)};
  Key serverKey{EVP_EC_gen("P-256")};
  Cert server{MakeCert(serverKey.get(), "127.0.0.1", authorityKey.get(), authority.get(), 2)};
  Key strangerKey{EVP_EC_gen("P-256")};
  Cert stranger{MakeCert(strangerKey.get(), "127.0.0.1", strangerKey.get(), nullptr, 3)};
};

TestCertificates::TestCertificates() : m_impl(std::make_unique<Impl>()) {
  m_authorityFile = MakeTempDir("tls") + "/authority.pem";
  std::FILE* file = std::fopen(m_authorityFile.c_str(), "w");
  if (file == nullptr || PEM_write_X509(file, m_impl->authority.get()) != 1) {
    throw std::runtime_error("cannot write the authority's certificate");
  }
  std::fclose(file);
}

// Defined here, where Impl is complete, because unique_ptr needs the whole type to delete it.
TestCertificates::~TestCertificates() = default;

struct TlsTestServer::Impl {
  Impl(X509* cert, EVP_PKEY* key) : server(cert, key) {}
  httplib::SSLServer server;
  int port = 0;
  // Atomic, as httplib runs handlers on its own threads while the test reads the count.
  std::atomic<int> requests{0};
  std::thread thread;
};

TlsTestServer::TlsTestServer(const TestCertificates& certificates, bool signedByAuthority,
                             Handler handler) {
  const TestCertificates::Impl& made = *certificates.m_impl;
  m_impl = signedByAuthority ? std::make_unique<Impl>(made.server.get(), made.serverKey.get())
                             : std::make_unique<Impl>(made.stranger.get(), made.strangerKey.get());
  Impl& impl = *m_impl;
  // The pattern matches any path. The handler is captured by value because the parameter is gone
  // once the constructor returns; `impl` can be a reference because it lives on the heap until the
  // destructor has joined the thread.
  impl.server.Get(".*",
                  [&impl, handler](const httplib::Request& request, httplib::Response& response) {
                    impl.requests.fetch_add(1);
                    const TlsReply reply = handler(request.target);
                    response.status = reply.status;
                    response.set_content(reply.body, reply.contentType.c_str());
                  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  // Bound and listening already: a connection waits in the queue until the thread accepts it.
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
}

TlsTestServer::~TlsTestServer() {
  // A stop before the thread runs its loop would be lost, and the join would never return.
  for (int waited = 0; !m_impl->server.is_running() && waited < 5000; ++waited) {
    // At most 5000 waits of a millisecond, so a server that never starts running does not hold the
    // test here for ever.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  m_impl->server.stop();
  m_impl->thread.join();
}

std::string TlsTestServer::Url(const std::string& target) const {
  return "https://127.0.0.1:" + std::to_string(m_impl->port) + target;
}

int TlsTestServer::RequestCount() const { return m_impl->requests.load(); }

}  // namespace fenk::test
