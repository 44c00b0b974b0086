// The language and the country that text-joined business objects read their texts in.
// Both are texts; as two distinct types they cannot be passed in each other's place.
#pragma once

#include <string>
#include <utility>

// An ISO language text of a user language ("EN", "DE", "ZHTW").
class CKXLanguage {
 public:
  explicit CKXLanguage(std::string iso) : iso_(std::move(iso)) {}
  const std::string& str() const { return iso_; }

 private:
  std::string iso_;
};

// A company's two-letter country code ("DE", "GB").
class CKXCountry {
 public:
  explicit CKXCountry(std::string code) : code_(std::move(code)) {}
  const std::string& str() const { return code_; }

 private:
  std::string code_;
};
