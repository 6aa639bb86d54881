! Reference layouts of the end-of-cycle reports of integrated-intensity
! phases and single-crystal patterns, printed by gfortran with the same
! formats and values as end_of_cycle_test.cpp uses.
! Build and run: gfortran end_of_cycle_layouts.f90 -o l && ./l
program layouts
  implicit none
  real(4) :: v(400), sh(400), sg(400), w(378)
  integer :: j, sl(24)
  sl = (/1,2,3,4,5,12,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,36,37,38/)
  ! Two domains: scale 1.5 + 0.1 (sigma 0.01), fraction 0.3 (sigma 0.02),
  ! extinction 0.01 .. 0.07, Lambda/2 0.05.
  v = 0; sh = 0; sg = 0
  v(1) = 1.5 + 0.1; sh(1) = 0.1; sg(1) = abs(1.0 * sqrt(abs(1.0e-4)))
  v(2) = 0.3; sg(2) = abs(1.0 * sqrt(abs(4.0e-4)))
  do j = 13, 19
    v(j) = 0.01 * (j - 12)
  end do
  v(35) = 0.05
  open(1, file='integrated_two_domains.out', status='replace')
  write(1,'(/,A,3F16.6,/)') ' => Scale factor : ', v(1), sh(1), sg(1)
  write(1,'(/,A,/,5(A,3F16.6,/))') ' => Domain Fractions ( 1: 5): ', ('     ', v(sl(j)), sh(sl(j)), sg(sl(j)), j = 2, 6)
  write(1,'(A,I2,A,2F16.6,/)') ' => Domain Fraction  ( ', 2, '): ', 1.0 - v(2), sqrt(sg(2)**2)
  write(1,'(/,A,/,7(A,3F16.6,/))') ' => Extinction Parameters: ', ('     ', v(j), sh(j), sg(j), j = 13, 19)
  write(1,'(/,A)') ' => Lambda/2 param: '
  write(1,'(A,3F16.6)') '      ', v(35), sh(35), sg(35)
  close(1)
  open(1, file='integrated_two_domains.sum', status='replace')
  write(1,'(/,A,/,/)') ' ==> OVERALL PARAMETERS:'
  write(1,'(/,A,2F16.6,/)') ' => Scale factor           : ', v(1), sg(1)
  write(1,'(A,I2,A,2F16.6)') ' => Domain fraction ( ', 1, '):  ', v(2), sg(2)
  write(1,'(A,I2,A,2F16.6)') ' => Domain fraction ( ', 2, '):  ', 1.0 - v(2), sqrt(sg(2)**2)
  write(1,'(/,A,/,7(A,2F16.6,/))') ' => Extinction parameters: ', ('     ', v(j), sg(j), j = 13, 19)
  close(1)
  ! 19 scale factors: the last block, slot 35 (9.0) skipped.
  v = 0; sh = 0; sg = 0
  do j = 1, 24
    v(sl(j)) = 0.5 + 0.01 * j
  end do
  v(35) = 9.0
  open(1, file='integrated_scale_factors.out', status='replace')
  write(1,'(/,A,/,6(A,3F16.6,/))') ' => Scale factors (19:24): ', ('     ', v(sl(j)), sh(sl(j)), sg(sl(j)), j = 19, 24)
  close(1)
  open(1, file='integrated_scale_factors.sum', status='replace')
  write(1,'(/,A,/,6(A,2F16.6,/))') ' => Scale factors (19:24): ', ('     ', v(sl(j)), sg(sl(j)), j = 19, 24)
  close(1)
  ! Single-crystal pattern: Chebychev spectrum 0.01 x j in slots 41-100.
  v = 0; sh = 0; sg = 0
  do j = 1, 60
    v(40 + j) = 0.01 * j
  end do
  open(1, file='laue_spectrum.out', status='replace')
  write(1,'(A)') ' => Chebychev coefficients for modelling the incident spectrum (up to 60 values) '
  write(1,'((1X,3F12.5,/))') (v(j), sh(j), sg(j), j = 41, 100)
  close(1)
  open(1, file='laue_spectrum.sum', status='replace')
  write(1,'(A)') ' => Chebychev coefficients for modelling the incident spectrum (up to 60 values) '
  write(1,'((1X,2F12.5,/))') (v(j), sg(j), j = 41, 100)
  close(1)
  ! Histogram of five points (wavelengths 0.5 + 0.1 i, fluxes 100 i),
  ! absorption model 1 (slots 13-16: 1 to 4, 17-40: 0.001 s) and detector
  ! efficiency (slots 1-12: 0.1 s) of an X-ray pattern.
  v = 0; sh = 0; sg = 0
  do j = 1, 5
    w(j) = 0.5 + 0.1 * j
    v(40 + j) = 100.0 * j
  end do
  do j = 1, 12
    v(j) = 0.1 * j
  end do
  do j = 13, 16
    v(j) = j - 12
  end do
  do j = 17, 40
    v(j) = 0.001 * j
  end do
  open(1, file='laue_histogram.out', status='replace')
  write(1,'(A)') ' => Global parameters of Laue pattern', ''
  write(1,'(A)') ' =>  Histogram coefficients for interpolating the incident spectrum '
  write(1,'(A)') '    Wavelength       Flux          Shift          Sigma '
  do j = 1, 5
    write(1,'(4F15.5)') w(j), v(40 + j), sh(40 + j), sg(40 + j)
  end do
  write(1,'(A)') ' => Coefficients for modelling the absorption correction'
  write(1,'(A)') ' ->  A, B, C, D coefficients (exponential) '
  write(1,'(4F12.5)') (v(j), j = 13, 16)
  write(1,'(A)') ' -> Absorption Chebychev coefficients for horizontal variable '
  call rows(17); call rows(23)
  write(1,'(A)') ' -> Absorption Chebychev coefficients for vertical variable '
  call rows(29); call rows(35)
  write(1,'(A)') ' '
  write(1,'(A)') ' '
  write(1,'(A)') ' -> Detector Efficiency correction coefficients '
  write(1,'(A)') '    The First coefficient is the synchrotron polarisation: rho '
  call rows(1); call rows(7)
  close(1)
  open(1, file='laue_histogram.sum', status='replace')
  write(1,'(A,/)') ' => Global parameters of Laue pattern'
  write(1,'(A)') ' =>  Histogram coefficients for interpolating the incident spectrum '
  write(1,'(3F15.5,/)') (w(j), v(40 + j), sg(40 + j), j = 1, 5)
  close(1)
contains
  subroutine rows(first)
    integer, intent(in) :: first
    integer :: k
    write(1,'(/,A,6F12.5)') ' Values: ', (v(k), k = first, first + 5)
    write(1,'(A,6F12.5)') ' Shifts: ', (sh(k), k = first, first + 5)
    write(1,'(A,6F12.5)') ' Sigmas: ', (sg(k), k = first, first + 5)
  end subroutine
end program
