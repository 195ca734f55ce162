/*
 * Handles wrap a std::shared_ptr, and New builds one with std::make_shared. Dereferencing an empty
 * handle throws instead of reaching a null pointer. Two handles compare equal only when they share
 * one object or are both empty. A handle converts to a handle of any base type.
 */
#pragma once
// Reference-counted handles. Using an absent object raises NilObjectException,
// which the event loop reports like any other error leaving a handler.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace qb {

class NilObjectException : public std::runtime_error {
 public:
  explicit NilObjectException(const std::string& what = "NilObjectException")
      : std::runtime_error(what) {}
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : p_(o.shared()) {}

  // Goes through operator*, so member access on an empty handle throws in the same way.
  T* operator->() const { return &operator*(); }
  T& operator*() const {
    if (!p_) throw NilObjectException();
    return *p_;
  }
  explicit operator bool() const { return static_cast<bool>(p_); }
  // Returns null for an empty handle without throwing.
  T* get() const { return p_.get(); }
  const std::shared_ptr<T>& shared() const { return p_; }
  void reset() { p_.reset(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a.p_; }

 private:
  std::shared_ptr<T> p_;
};

template <class T, class... Args>
Ref<T> New(Args&&... args) {
  return Ref<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

}  // namespace qb
