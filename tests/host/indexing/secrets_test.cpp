#include "indexing/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "indexing/extract.h"

namespace velmora::host::indexing {
namespace {

// Made in pieces, so that nobody's search for keys finds this file.
std::string joined(const std::string& a, const std::string& b) { return a + b; }

TEST(Secrets, StayOutOfSignatures) {
  const std::string random = joined("x7Kq2mZ9w", "R4tB8nL5vC1");
  const std::string hex = joined("9f86d081884c7d659a2f", "eaa0c55ad015");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LIMIT = \"" + random + "\"", R"(LIMIT = "...")"},
      {"HEADERS = {'auth': 'Bearer " + random + "', 'x': 'y'}",
       "HEADERS = {'auth': '...', 'x': 'y'}"},
      {"SALT = '" + hex + "'", "SALT = '...'"},
      {R"(DB_PASSWORD = "tiger")", R"(DB_PASSWORD = "...")"},
      {R"(DB_PASSWORD "tiger")", R"(DB_PASSWORD "...")"},
      {R"(const char *kApiKey = "a")", R"(const char *kApiKey = "...")"},
      {R"(PASSWORDS = ["a", "b"])", R"(PASSWORDS = ["...", "..."])"},
      {R"(ACCESS_TOKEN_2: str = 'a')", R"(ACCESS_TOKEN_2: str = '...')"},
      {R"(LOGIN = {"user": "me", "password": "x", "host": "h"})",
       R"(LOGIN = {"user": "me", "password": "...", "host": "h"})"},
      {R"(connect(user="me", secretKey: String = "a\"b", n=1))",
       R"(connect(user="me", secretKey: String = "...", n=1))"},
      {"URL = \"postgres://me:tiger@db.local/x\"", "URL = \"postgres://me:...@db.local/x\""},
      {"KEY = " + joined("AKIA", "IOSFODNN7EXAMPLE"), "KEY = ..."},
      {"f(key = r#\"" + joined("ghp_", "a1B2c3D4e5F6g7H8i9J0") + "\"#)", "f(key = r#\"...\"#)"},
      {"PEM = `" + joined("-----BEGIN RSA PRIVATE", " KEY-----") + " MII -----END X----- tail`",
       "PEM = `... tail`"},
      {"PEM = `" + joined("-----BEGIN PRIVATE", " KEY-----") + " MII", "PEM = `..."},
  };
  for (const auto& [written, told] : cases) EXPECT_EQ(without_secrets(written), told);
}

TEST(Secrets, LeaveOrdinarySignaturesAlone) {
  const char* const kept[] = {
      R"(COLOUR = "#ff8800aa")",
      R"(ID = "6ba7b810-9dad-11d1-80b4-00c04fd430c8")",
      R"(VERSION = "1.24.3-rc1+x86_64.build7")",
      R"(ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")",
      R"(DIGITS = "0123456789abcdef0123456789abcdef")",
      R"(ZEROS = "00000000000000000000000000000000")",
      R"(PATH = "/usr/share/velmora/v2/models/builtin.model")",
      R"(CLASS = "org.example.http2.HttpURLConnectionFactory")",
      R"(SINCE = "2023-01-02T03:04:05Z")",
      R"(CHARSET = "utf8mb4_unicode_520_ci")",
      R"(PUBLIC = "-----BEGIN PUBLIC KEY-----")",
      R"(PASSWORD = "")",
      R"(PASSWORD_LENGTH = 12)",
      R"(TOKEN_END = "end")",
      R"(check_password(user, hash: str = None))",
      R"(fn token<'a>(token: &'a str, next: &'a str) -> &'a str)",
      R"(f(quote: char = '"', other = '\''))",
      R"(url(base="https://example.org/a@b:c", mail="me@example.org"))",
      R"(sk-learn-pipeline-of-words)",
      R"(unclosed = "password)",
  };
  for (const char* const signature : kept) EXPECT_EQ(without_secrets(signature), signature);
}

TEST(Secrets, AreLeftOutOfWhatAFileSays) {
  const std::string key = joined("ghp_", "a1B2c3D4e5F6g7H8i9J0");
  const auto symbols = extract_symbols("python", "a.py",
                                       "API_KEY = 'abc'\n"
                                       "def login(password='tiger'):\n"
                                       "    '''Uses " +
                                           key + " always.'''\n");
  ASSERT_EQ(symbols.size(), 2U);
  EXPECT_EQ(symbols[0].signature, "API_KEY = '...'");
  EXPECT_EQ(symbols[1].signature, "login(password='...')");
  EXPECT_EQ(symbols[1].docstring, "Uses ... always.");
}

}  // namespace
}  // namespace velmora::host::indexing
