! The domain-list line of a reflection with 24 chirality domains: H, M,
! I+(1..24), I-(1..24) written with the list's format (49 values after H).
program mdom_line
  implicit none
  real :: h(3), ip(24), im(24), m, pp, pm
  integer :: i
  h = (/ 1.5, 0.0, -2.25 /)
  pp = 0.03
  pm = 0.01
  m = 0.0
  do i = 1, 24
    ip(i) = 1.25 * real(i)
    im(i) = 2.0 * ip(i)
    m = m + pp * ip(i)
    m = m + pm * im(i)
  end do
  write(*, '(3F7.2,48F10.4)') h, m, ip, im
end program mdom_line
