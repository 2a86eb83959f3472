// A TLS server on 127.0.0.1 for https tests, with certificates made at run time (OpenSSL): a
// certificate authority, a server certificate it signed for 127.0.0.1, and on demand a
// self-signed one it did not sign.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fenk::test {

struct TlsReply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
};

// The authority and the server's key and certificate, made once per object.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // The authority's certificate as a PEM file (for SSL_CERT_FILE).
  const std::string& AuthorityFile() const { return m_authorityFile; }

 private:
  friend class TlsTestServer;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::string m_authorityFile;
};

class TlsTestServer {
 public:
  using Handler = std::function<TlsReply(const std::string& target)>;

  // Serves with the certificate the authority signed, or with a self-signed one when
  // `signedByAuthority` is false.
  TlsTestServer(const TestCertificates& certificates, bool signedByAuthority, Handler handler);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  // "https://127.0.0.1:<port>" followed by `target`.
  std::string Url(const std::string& target) const;
  int RequestCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace fenk::test
