// 1-based views over the vectors and matrices that the library's routines
// take as arguments: they give the routines the extents "as passed" and let a
// caller hand in a std::vector, std::array, C array, span, a nested
// std::array (row-major matrix) or any strided block without copying.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <concepts>
#include <iterator>
#include <type_traits>
#include <vector>

namespace zorl {

namespace view_detail {
// Rank of an array class that states one (rt::Array, rt::FixedArray); 1 for
// plain containers.
template <class C>
constexpr int array_rank() {
  using A = std::remove_cvref_t<C>;
  if constexpr (requires { A::rank(); })
    return A::rank();
  else
    return 1;
}
}  // namespace view_detail

// A vector of n elements, element i (1-based) at data[(i-1)*stride].
template <class T>
class Vector_View {
 public:
  Vector_View() = default;
  Vector_View(T* data, int32_t n, std::ptrdiff_t stride = 1)
      : data_(data), n_(n < 0 ? 0 : n), stride_(stride) {}

  // Any contiguous container whose elements are T (or const T for a const view).
  // A temporary container lives until the end of the call it is passed to.
  template <class C>
    requires(!std::is_base_of_v<Vector_View, std::remove_cvref_t<C>> &&
             view_detail::array_rank<C>() == 1 &&
             requires(C& c) {
               { std::data(c) } -> std::convertible_to<T*>;
               { std::size(c) } -> std::convertible_to<std::size_t>;
             })
  Vector_View(C&& c)  // NOLINT: implicit on purpose, like passing an array
      : data_(std::data(c)), n_(static_cast<int32_t>(std::size(c))), stride_(1) {}

  // A view of non-const elements converts to a view of const elements.
  template <class U>
    requires(std::is_same_v<const U, T> && !std::is_same_v<U, T>)
  Vector_View(const Vector_View<U>& v)  // NOLINT
      : data_(v.data()), n_(v.size()), stride_(v.stride()) {}

  int32_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() const { return data_; }
  std::ptrdiff_t stride() const { return stride_; }
  T& operator()(int32_t i) const { return data_[(i - 1) * stride_]; }

 private:
  T* data_ = nullptr;
  int32_t n_ = 0;
  std::ptrdiff_t stride_ = 1;
};

// A matrix of rows x cols elements, element (i, j) (1-based) at
// data[(i-1)*row_stride + (j-1)*col_stride].
template <class T>
class Matrix_View {
 public:
  Matrix_View() = default;
  Matrix_View(T* data, int32_t rows, int32_t cols, std::ptrdiff_t row_stride,
              std::ptrdiff_t col_stride)
      : data_(data), rows_(rows < 0 ? 0 : rows), cols_(cols < 0 ? 0 : cols),
        rs_(row_stride), cs_(col_stride) {}

  // Column-major block (the layout of rt::Array and of Fortran).
  static Matrix_View column_major(T* data, int32_t rows, int32_t cols) {
    return Matrix_View(data, rows, cols, 1, rows);
  }
  // Row-major block (C arrays, nested std::array).
  static Matrix_View row_major(T* data, int32_t rows, int32_t cols) {
    return Matrix_View(data, rows, cols, cols, 1);
  }

  // A two-dimensional rt::Array or rt::FixedArray (column-major, its own
  // lower bounds mapped to 1).
  template <class A>
    requires(!std::is_base_of_v<Matrix_View, std::remove_cvref_t<A>> &&
             view_detail::array_rank<A>() == 2 &&
             requires(A& a) {
               { a.data() } -> std::convertible_to<T*>;
               { a.size(1) } -> std::convertible_to<std::ptrdiff_t>;
             })
  Matrix_View(A&& a)  // NOLINT: implicit on purpose, like passing an array
      : Matrix_View(a.data(), static_cast<int32_t>(a.size(1)), static_cast<int32_t>(a.size(2)), 1,
                    static_cast<std::ptrdiff_t>(a.size(1))) {}

  template <class E, std::size_t R, std::size_t C>
    requires std::is_convertible_v<E*, T*>
  Matrix_View(std::array<std::array<E, C>, R>& m)  // NOLINT
      : Matrix_View(R * C == 0 ? nullptr : m[0].data(), static_cast<int32_t>(R),
                    static_cast<int32_t>(C), static_cast<std::ptrdiff_t>(C), 1) {}

  template <class E, std::size_t R, std::size_t C>
    requires std::is_convertible_v<const E*, T*>
  Matrix_View(const std::array<std::array<E, C>, R>& m)  // NOLINT
      : Matrix_View(R * C == 0 ? nullptr : m[0].data(), static_cast<int32_t>(R),
                    static_cast<int32_t>(C), static_cast<std::ptrdiff_t>(C), 1) {}

  template <class E, std::size_t R, std::size_t C>
    requires std::is_convertible_v<E*, T*>
  Matrix_View(E (&m)[R][C])  // NOLINT
      : Matrix_View(&m[0][0], static_cast<int32_t>(R), static_cast<int32_t>(C),
                    static_cast<std::ptrdiff_t>(C), 1) {}

  template <class U>
    requires(std::is_same_v<const U, T> && !std::is_same_v<U, T>)
  Matrix_View(const Matrix_View<U>& m)  // NOLINT
      : data_(m.data()), rows_(m.rows()), cols_(m.cols()), rs_(m.row_stride()),
        cs_(m.col_stride()) {}

  int32_t rows() const { return rows_; }
  int32_t cols() const { return cols_; }
  bool empty() const { return rows_ == 0 || cols_ == 0; }
  T* data() const { return data_; }
  std::ptrdiff_t row_stride() const { return rs_; }
  std::ptrdiff_t col_stride() const { return cs_; }
  T& operator()(int32_t i, int32_t j) const { return data_[(i - 1) * rs_ + (j - 1) * cs_]; }
  Vector_View<T> row(int32_t i) const { return Vector_View<T>(data_ + (i - 1) * rs_, cols_, cs_); }
  Vector_View<T> column(int32_t j) const { return Vector_View<T>(data_ + (j - 1) * cs_, rows_, rs_); }

 private:
  T* data_ = nullptr;
  int32_t rows_ = 0;
  int32_t cols_ = 0;
  std::ptrdiff_t rs_ = 0;
  std::ptrdiff_t cs_ = 1;
};

}  // namespace zorl
