! Reference graphics file of anomalous_files_test.cpp, printed by gfortran
! with the file's formats: resonant pattern 1 (6 points) against reference
! pattern 2 (5 points), sin(theta)/lambda abscissa, Lorentz-polarisation
! correction, normalisation to the reference's calculated sum, linear
! resampling on a grid of max(6,5) points. The date line (third line) is
! left out; the test checks it apart.
! Build and run: gfortran anomalous_pgf.f90 -o a && ./a
program anomalous_pgf
  implicit none
  integer, parameter :: nr = 6, nn = 5, m = 6
  real(4) :: tr(nr), yr(nr), cr(nr), br(nr), tn(nn), yn(nn), cn(nn), bn(nn)
  real(4) :: xr(m), orr(m), crr(m), xn(m), onn(m), cnn(m)
  real(4) :: sr, sn, f, x0, xend, dx, g(m), dobs(m), dcal(m), e, ymin, ymax
  integer :: k
  character(len=*), parameter :: pair = 'resonant minus reference'
  tr = (/ 20.0, 22.0, 24.0, 26.0, 28.0, 30.0 /)
  yr = (/ 15.0, 40.0, 120.0, 60.0, 25.0, 18.0 /)
  cr = (/ 4.0, 28.0, 105.0, 52.0, 14.0, 7.0 /)
  br = (/ 10.0, 10.5, 11.0, 11.5, 12.0, 12.5 /)
  tn = (/ 21.0, 23.0, 25.0, 27.0, 29.0 /)
  yn = (/ 30.0, 90.0, 140.0, 50.0, 20.0 /)
  cn = (/ 19.0, 78.0, 126.0, 41.0, 9.0 /)
  bn = (/ 9.0, 9.0, 9.5, 9.5, 10.0 /)
  xr = 0; orr = 0; crr = 0; xn = 0; onn = 0; cnn = 0
  call corrected(nr, tr, yr, cr, br, 0.05, 1.54056, 0.8, xr, orr, crr, sr)
  call corrected(nn, tn, yn, cn, bn, -0.02, 1.54056, 0.5, xn, onn, cnn, sn)
  f = sn / sr
  orr(1:nr) = orr(1:nr) * f
  crr(1:nr) = crr(1:nr) * f
  x0 = max(xr(1), xn(1))
  xend = min(xr(nr), xn(nn))
  dx = (xend - x0) / real(m - 1)
  call resample(nr, xr, orr, x0, dx, m)
  call resample(nn, xn, onn, x0, dx, m)
  call resample(nr, xr, crr, x0, dx, m)
  call resample(nn, xn, cnn, x0, dx, m)
  do k = 1, m
    g(k) = real(k - 1) * dx + x0
    dobs(k) = orr(k) - onn(k)
    dcal(k) = crr(k) - cnn(k)
  end do
  e = 1.2 * minval(dobs)
  ymin = minval(dobs - dcal) + e
  ymax = maxval(dobs)

  open(1, file='anomalous_pgf.txt', status='replace')
  write(1,'(a)') ''
  write(1,'(a)') '# .PGF (Quilmark Graphics file) created by Brovenix:'
  write(1,'(a)') '#'
  write(1,'(a)') '# X SPACE:           1  0'
  write(1,'(a)') '# MAIN LEGEND TEXT:  COMM anomalous test'
  write(1,'(a)') '# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)'
  write(1,'(a)') '# Y LEGEND TEXT   : Dif-Intensity (a.u.)'
  write(1,'(a,4f14.6,2i4)') '# XMIN XMAX: ', x0, xend, x0, xend, 1, 1
  write(1,'(a,4f14.6,2i4)') '# YMIN YMAX: ', ymin, ymax, ymin, ymax, 1, 1
  write(1,'(a)') '# X AND Y GRADUATIONS:   6  8  5  5'
  write(1,'(a)') '# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1'
  write(1,'(a)') '# GRID (X and Y):            0  0'
  write(1,'(a)') '# FRAME FEATURES:           0.70    3    3    1    4    3'
  write(1,'(a)') '# DRAW ERROR BARRS       :  N'
  write(1,'(a)') '# MAIN TITLE COLOR       :  RGB(  0,  0,  0)'
  write(1,'(a)') '# X LEGEND COLOR         :  RGB(  0,  0,  0)'
  write(1,'(a)') '# Y LEGEND COLOR         :  RGB(  0,  0,  0)'
  write(1,'(a)') '# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)'
  write(1,'(a)') '# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)'
  write(1,'(a)') '# BACKGROUND SCREEN COLOR:  RGB(240,202,166)'
  write(1,'(a)') '# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)'
  write(1,'(a)') '# BACKGROUND PLOT COLOR  :  RGB(255,255,255)'
  write(1,'(a)') '# PLOT FRAME COLOR       :  RGB(  0,  0,  0)'
  write(1,'(a)') '# NUMBER OF PATTERNS:            3          '
  call curve(1, ' Observed: '//pair, ' Delta{Yobs(res)-Yobs(nres)} ', '#              SIZE : 1.0', &
             '#          RGBCOLOR : RGB(  0,  0,255)', 0, dobs)
  call curve(2, ' Calculated: '//pair, ' Delta{Ycal(res)-Ycal(nres)}', '#              SIZE : 0.0', &
             '#          RGBCOLOR : RGB(  0,  0,  0) ', 1, dcal)
  call curve(3, ' Difference: '//pair, ' Difference {Delta(obs)-Delta(cal)}', '#              SIZE : 0.0', &
             '#          RGBCOLOR : RGB(255,  0,  0) ', 1, e + dobs - dcal)
  write(1,'(a)') '# END OF FILE '
  close(1)
contains
  subroutine corrected(n, t, y, c, b, zero, lambda, p, x, o, cc, s)
    integer, intent(in) :: n
    real(4), intent(in) :: t(n), y(n), c(n), b(n), zero, lambda, p
    real(4), intent(out) :: x(:), o(:), cc(:), s
    real(4) :: th, sn, cs, lp
    integer :: i
    s = 0
    do i = 1, n
      th = (t(i) - zero) * 0.5
      sn = real(sin(dble(th) * 0.017453292519943295d0))
      cs = real(cos(dble(th) * 0.017453292519943295d0))
      x(i) = sn / lambda
      lp = 0.5 / (cs * sn * sn) * (1.0 - p + p * (1.0 - 2.0 * sn * sn)**2)
      o(i) = (y(i) - b(i)) / lp
      cc(i) = c(i) / lp
      s = s + cc(i)
    end do
  end subroutine
  subroutine resample(nin, x, y, x0, dx, nout)
    integer, intent(in) :: nin, nout
    real(4), intent(in) :: x(:), x0, dx
    real(4), intent(inout) :: y(:)
    real(4) :: got(nout), gx
    integer :: k, i, j
    logical :: found
    j = 1
    do k = 1, nout
      gx = real(k - 1) * dx + x0
      found = .false.
      do i = j, nin - 1
        if (x(i) <= gx .and. gx <= x(i+1)) then
          got(k) = y(i) + (gx - x(i)) * (y(i+1) - y(i)) / (x(i+1) - x(i))
          j = i
          found = .true.
          exit
        end if
      end do
      if (.not. found) then
        j = nin
        got(k) = y(nin)
      end if
    end do
    y = 0
    y(1:nout) = got
  end subroutine
  subroutine curve(num, fname, title, size, colour, style, v)
    integer, intent(in) :: num, style
    character(len=*), intent(in) :: fname, title, size, colour
    real(4), intent(in) :: v(:)
    integer :: k
    write(1,'(a1,128a1)') '#', ('-', k = 1, 128)
    write(1,'(a,i6)') '# >>>>>>>> PATTERN #: ', num
    write(1,'(a,a)') '#        FILE NAME  : ', fname
    write(1,'(a,a)') '#            TITLE  : ', title
    write(1,'(a,i10)') '#  NUMBER OF POINTS : ', m
    write(1,'(a)') '#            MARKER : 4'
    write(1,'(a)') size
    write(1,'(a)') colour
    write(1,'(a,i1)') '#             STYLE : ', style
    write(1,'(a)') '#         PEN WIDTH : 1'
    write(1,'(a)') '#        DATA: X Y  '
    do k = 1, m
      write(1,'(f10.6,f14.6)') g(k), v(k)
    end do
  end subroutine
end program
