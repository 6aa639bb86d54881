! Reference microstructure files of microstructure_file_test.cpp, printed by
! gfortran with the file's formats; the widths, breadths, sizes and strains
! are computed here from the analysis' formulas for the test's fixture (no
! strain or size model: the model terms are zero).
! Build and run: gfortran microstructure_file.f90 -o m && ./m
program microstructure
  implicit none
  real(4), parameter :: pi = 3.14159265, lam = 1.54056
  real(4), parameter :: u = 0.01, x = 0.2, y = 0.03, ig = 0.001, z = 0.3
  real(4) :: ssize, ssize2, sstrain, sstrain2, m, sd
  integer :: nsize, nstrain
  character(len=512) :: code
  character(len=70) :: datetime
  character(len=164) :: phase
  phase = 'Test phase'
  code = 'job'
  datetime = '    Date: 18/12/2026  Time: 09:30:00.000'
  ssize = 0; ssize2 = 0; sstrain = 0; sstrain2 = 0; nsize = 0; nstrain = 0

  open(1, file='mic_angle.txt', status='replace')
  write(1,'(a)') '!  MICRO-STRUCTURAL ANALYSIS FROM BROVENIX (still under development!)'
  write(1,'(a)') '!  =================================================================='
  write(1,'(2(a,i3),1x,a30)') '!  Pattern No:', 1, ' Phase No.: ', 1, phase
  write(1,'(a,a)') '!  Code of PCR-file: ', code
  write(1,'(a,a)') '!  Date and Time   : ', datetime
  write(1,'(a)') '!  Micro-structural analysis based in the parameters used in the input control file PCR'
  write(1,'(a)') '!  The values are given for each individual reflection in order to take into account'// &
                 ' eventual anisotropic broadening'
  write(1,'(a)') '!  In some cases the comment '//'"<- Resolution limited"'//' appears, this means that the '// &
                 'reflection is not broadened'
  write(1,'(a)') '!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk'
  write(1,'(a)') '!  If negative values for HG^2 or HL are calculated, the resolution may be wrong'
  write(1,'(a)') '!   '
  write(1,'(a)') '!  A summary of Micro-structural model is given at the end of the file.'
  write(1,'(a)') '!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable'
  write(1,'(a)') '!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000'
  write(1,'(a)') '!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)'
  write(1,'(a)') '!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)'
  write(1,'(a)') '!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson'
  write(1,'(a)') '!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the '
  write(1,'(a)') '!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e '
  write(1,'(a)') '!'
  write(1,'(a)') '!  An apparent size equal to 99999 means no size broadening'
  write(1,'(a)') '!  The following items are output:'
  write(1,'(a)') '!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    '
  write(1,'(a)') '!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    '
  write(1,'(a)') '!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   '
  write(1,'(a)') '!      '
  write(1,'(a)') '!     '//'"beta"'//' is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)  '
  write(1,'(a)') '!     For internal calculations we use beta_TCH  (see below)  '
  write(1,'(a)') '!      '
  write(1,'(a)') '!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed'// &
                 ' pseudo-Voigt profile '
  write(1,'(a)') '!      '
  write(1,'(a)') '!     The apparent sizes/strains are calculated for each reflection using the formula:  '
  write(1,'(a)') '!      '
  write(1,'(a)') '!      App-size (Angstroms) =  1/(Beta-size)'
  write(1,'(a)') '!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)'
  write(1,'(a)') '!      '
  write(1,'(a)') '!      (Beta-size) is obtained from the size parameters contributing to the FWHM:'
  write(1,'(a)') '!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)'
  write(1,'(a)') '!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) '
  write(1,'(a)') '!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: '
  write(1,'(a)') '!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) '
  write(1,'(a)') '!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) '
  write(1,'(a)') '!      '
  write(1,'(a)') '!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated'
  write(1,'(a)') '!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))'
  write(1,'(a)') '!      '
  write(1,'(a)') '!      The standard deviations appearing in the global average apparent size and strain is'
  write(1,'(a)') '!      calculated using the different reciprocal lattice directions. '
  write(1,'(a)') '!      It is a measure of the degree of anisotropy, not of the estimated error!'
  write(1,'(a)') '!      '
  write(1,'(a,a)') '!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo', &
      '  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH'
  call line(1, 1, 1, 30.0, 2.9760, 0.25, 0.4, 0.2, 0.08, 0.01, 0.03, 1234.5, 1200.25, 0.0, 0.0)
  call line(2, 2, 0, 60.0, 1.5414, 0.3, 0.5, 0.05, 0.1, 0.01, 0.03, 10.0, 11.0, 0.0, 0.0)
  ! A special reflection: its group adds 0.002 to U and 0.05 to Y.
  call line(4, 0, 0, 90.0, 1.0894, 0.4, 0.45, 0.3, 0.12, 0.02, 0.04, 99.5, 101.75, 0.002, 0.05)
  m = ssize / nsize
  sd = sqrt(abs(ssize2 / nsize - m * m))
  write(1,'(/,2(a,f9.2),a)') '  Average apparent size   and standard deviation (anisotropy): ', m, ' (', sd, ')'
  m = sstrain / nstrain
  sd = sqrt(abs(sstrain2 / nstrain - m * m))
  write(1,'(2(a,f9.4),a)') '  Average maximum strain and standard deviation (anisotropy): ', m, ' (', sd, ')'
  close(1)

  ! Time of flight: the one head line, a resolution-limited reflection
  ! (instrumental sigma^2 = 10 d^2 + 5, gamma = d + 0.5) and one that goes
  ! no further (it counts in the averages with nothing added).
  open(1, file='mic_tof.txt', status='replace')
  write(1,'(a)') '!   Microstructural analysis not available at present for T.O.F.'
  write(1,'(7f8.4,3i6,i6,a)') 1.0/1.0, 2.35482*sqrt(10.0), 2.35482*sqrt(1.0*(1.0*0.0+10.0)+5.0), 1.2, 1.5, &
      (2.35482*sqrt(10.0))**2 - (2.35482*sqrt(15.0))**2, 1.2 - 1.5, 1, 1, 1, 0, ' <- Resolution limited'
  write(1,'(/,2(a,f9.2),a)') '  Average apparent size   and standard deviation (anisotropy): ', 0.0, ' (', 0.0, ')'
  write(1,'(2(a,f9.4),a)') '  Average maximum strain and standard deviation (anisotropy): ', 0.0, ' (', 0.0, ')'
  close(1)

contains

  subroutine tch(hg, hl, h, eta)
    real(4), intent(in) :: hg, hl
    real(4), intent(out) :: h, eta
    real(4) :: q
    h = (hg**5 + 2.69269*hg**4*hl + 2.42843*hg**3*hl**2 + 4.47163*hg**2*hl**3 + 0.07842*hg*hl**4 + hl**5)**0.2
    q = hl / h
    eta = max(1.0e-6, 1.36603*q - 0.47719*q**2 + 0.11116*q**3)
  end subroutine

  real(4) function breadth(h, eta)
    real(4), intent(in) :: h, eta
    breadth = 0.5 * h / (eta/pi + (1.0 - eta)/sqrt(pi/log(2.0)))
  end function

  subroutine line(h, k, l, tt, d, hobs, gam, hgo, hlo, ggi, hli, icalc, iobs, sg, sl)
    integer, intent(in) :: h, k, l
    real(4), intent(in) :: tt, d, hobs, gam, hgo, hlo, ggi, hli, icalc, iobs, sg, sl
    real(4) :: s, hgi, hg2, hl, htch, etch, btch, bvo, c, t, hls, hgs, hlz, hgz, hs, es, hz, ez
    real(4) :: kf, bg, bl, b, q, bz, bs, size, strain
    s = 1.0 / d
    hgi = sqrt(ggi)
    hg2 = hgo**2 - hgi**2
    hl = hlo - hli
    if (hg2 < 0 .or. hl < 0) then
      write(1,'(7f8.4,3i6,i6,a)') s, hgo, hgi, hlo, hli, hg2, hl, h, k, l, 0, ' <- Resolution limited'
      return
    end if
    call tch(sqrt(abs(hg2)), hl, htch, etch)
    btch = breadth(htch, etch)
    bvo = breadth(hobs, gam)
    c = cos(tt / 2.0 * pi / 180.0)
    t = tan(tt / 2.0 * pi / 180.0)
    hls = x * t
    hgs = t * sqrt(abs(sg + u))
    hlz = (sl + y) / c
    hgz = sqrt(abs(ig)) / c
    call tch(hgs, hls, hs, es)
    call tch(hgz, hlz, hz, ez)
    kf = c / lam * pi / 180.0
    bg = c / lam * sqrt(abs((pi/180.0*sqrt(pi/log(2.0))/2.0*hgo)**2 - (pi/180.0*sqrt(pi/log(2.0))/2.0*hgi)**2))
    bl = (hlo - hli) * (pi/180.0*pi/2.0) * c / lam
    q = abs(bl / (sqrt(pi) * bg))
    b = bg / ((-sqrt(pi)/2.0 - 0.234*exp(-2.176*q))*q + 0.5*sqrt(pi*q*q + 4.0))
    btch = btch * kf
    bvo = bvo * kf
    bz = kf * breadth(hz, ez)
    size = 1.0 / bz
    ssize = ssize + size; ssize2 = ssize2 + size**2; nsize = nsize + 1
    bs = kf * breadth(hs, es)
    strain = 0.5 * bs * d * 10000.0
    sstrain = sstrain + strain; sstrain2 = sstrain2 + strain**2; nstrain = nstrain + 1
    write(1,'(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)') s, hgo, hgi, hlo, hli, 1000*bg, 1000*bl, 1000*b, &
        1000*bvo, size, strain, h, k, l, tt, hobs, gam, icalc, iobs, 1000*btch
  end subroutine
end program
