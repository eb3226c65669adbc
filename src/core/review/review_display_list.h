#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "review/review_display.h"

namespace orv {

// The rows of the review list in order, each held by a shared pointer: a push
// that changed one row shares every other row with the list before it, so
// nothing is copied and the views can tell an unchanged row by its address.
// Reads as a sequence of `ReviewDisplay`.
class ReviewDisplayList {
 public:
  using Row = std::shared_ptr<const ReviewDisplay>;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ReviewDisplay;
    using difference_type = std::ptrdiff_t;
    using pointer = const ReviewDisplay*;
    using reference = const ReviewDisplay&;

    const_iterator() = default;
    explicit const_iterator(std::vector<Row>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return at_->get(); }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() { return ++at_, *this; }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() { return --at_, *this; }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return a.at_ - b.at_;
    }
    friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

   private:
    std::vector<Row>::const_iterator at_;
  };

  ReviewDisplayList() = default;
  explicit ReviewDisplayList(std::vector<Row> rows) : rows_(std::move(rows)) {}
  // Each display in a row of its own.
  static ReviewDisplayList of(std::vector<ReviewDisplay> displays);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const ReviewDisplay& operator[](std::size_t i) const { return *rows_[i]; }
  const_iterator begin() const { return const_iterator(rows_.begin()); }
  const_iterator end() const { return const_iterator(rows_.end()); }
  const std::vector<Row>& rows() const { return rows_; }
  // Copies of the displays, for whoever keeps or changes them.
  std::vector<ReviewDisplay> copies() const;

  // Equal displays in the same order (shared or not).
  friend bool operator==(const ReviewDisplayList& a, const ReviewDisplayList& b);

 private:
  std::vector<Row> rows_;
};

}  // namespace orv
