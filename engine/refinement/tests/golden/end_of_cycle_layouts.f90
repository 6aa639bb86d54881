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
  open(1, file='laue_incident_curve.out', status='replace')
  write(1,'(A)') ' => Chebychev coefficients for modelling the incident spectrum (up to 60 values) '
  write(1,'((1X,3F12.5,/))') (v(j), sh(j), sg(j), j = 41, 100)
  close(1)
  open(1, file='laue_incident_curve.sum', status='replace')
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
  ! Strain, size and shift slots of a powder phase: slot s holds 0.001 s,
  ! slot 18 moved by 0.0005 with sigma 0.0001.
  v = 0; sh = 0; sg = 0
  do j = 18, 97
    v(j) = 0.001 * j
  end do
  v(18) = 0.001 * 18 + 0.0005; sh(18) = 0.0005; sg(18) = abs(1.0 * sqrt(abs(1.0e-8)))
  ! Str 1, Strain-Model 1 (triclinic S_HKL) with the refined-parameter file.
  open(1, file='strain_triclinic.out', status='replace')
  write(1,'(/,A,/)') ' => Generalized S_HKL strain parameters:'
  write(1,'(A)') ' =>           S_400                      S_040                      S_004                      S_220' // &
                 '                        S_202 '
  write(1,'(1X,5(3F12.6,1X))') (v(j), sh(j), sg(j), j = 18, 22)
  write(1,'(A)') ' =>           S_022                      S_211                      S_121                      S_112' // &
                 '                        S_310'
  write(1,'(1X,5(3F12.6,1X))') (v(j), sh(j), sg(j), j = 23, 27)
  write(1,'(A)') ' =>           S_301                      S_130                      S_103                      S_013' // &
                 '                        S_031'
  write(1,'(1X,5(3F12.6,1X))') (v(j), sh(j), sg(j), j = 28, 32)
  close(1)
  open(1, file='strain_triclinic.sum', status='replace')
  write(1,'(/,A,/)') ' => Generalized S_HKL strain parameters ==>'
  write(1,'(A)') ' =>    S_400       S_040       S_004       S_220       S_202 '
  write(1,'(5F12.6,/,5F12.5)') (v(j), j = 18, 22), (sg(j), j = 18, 22)
  write(1,'(A)') ' =>    S_022       S_211       S_121       S_112       S_310'
  write(1,'(5F12.5,/,5F12.6)') (v(j), j = 23, 27), (sg(j), j = 23, 27)
  write(1,'(A)') ' =>    S_301       S_130       S_103       S_013       S_031'
  write(1,'(5F12.6,/,5F12.6)') (v(j), j = 28, 32), (sg(j), j = 28, 32)
  close(1)
  open(1, file='strain_triclinic.rpa', status='replace')
  write(1,'(A,5F12.6,/,A,5F12.6)') 'GSTR ', (v(j), j = 18, 22), 'SIGM ', (sg(j), j = 18, 22)
  write(1,'(A,5F12.6,/,A,5F12.6)') 'GSTR ', (v(j), j = 23, 27), 'SIGM ', (sg(j), j = 23, 27)
  write(1,'(A,5F12.6,/,A,5F12.6)') 'GSTR ', (v(j), j = 28, 32), 'SIGM ', (sg(j), j = 28, 32)
  close(1)
  ! Str 3, Strain-Model 4, Size-Model -2 with conditions (0,0,1,2,0) and
  ! (0,0,1,2,1), Npr 7: size classes, S_HKL, mixing, generalized size.
  open(1, file='strain_size_tetragonal.out', status='replace')
  write(1,'(/,A)') ' => Size-broadening parameters + hkl-conditions:'
  write(1,'(3X,5(F6.2,A),3F12.5)') 0.0, ' H + ', 0.0, ' K + ', 1.0, ' L = ', 2.0, ' n +/- ', 0.0, '   Size-param:', &
      v(51), sh(51), sg(51)
  write(1,'(3X,5(F6.2,A),3F12.5)') 0.0, ' H + ', 0.0, ' K + ', 1.0, ' L = ', 2.0, ' n +/- ', 1.0, '   Size-param:', &
      v(52), sh(52), sg(52)
  write(1,'(/,A,/)') ' => Generalized S_HKL strain parameters:'
  write(1,'(A)') ' =>             S_400                        S_004                        S_220                        S_202'
  write(1,'(1X,4(3F12.6,1X))') (v(j), sh(j), sg(j), j = 18, 21)
  write(1,'(/,A)') ' =>   Lorentzian-Anisotropic-Strain Mixing Parameter'
  write(1,'(5X,3F12.6)') v(33), sh(33), sg(33)
  write(1,'(/,/,A,/,/)') ' => Generalized size parameters ==>'
  write(1,'(2X,9F12.4,/,2X,9F12.4)') (v(j), sh(j), sg(j), j = 51, 56)
  close(1)
  open(1, file='strain_size_tetragonal.sum', status='replace')
  write(1,'(/,A)') ' => Size-broadening parameters + hkl-conditions:'
  write(1,'(3X,5(F6.2,A),2F12.5)') 0.0, ' H + ', 0.0, ' K + ', 1.0, ' L = ', 2.0, ' n +/- ', 0.0, '   Size-param:', &
      v(51), sg(51)
  write(1,'(3X,5(F6.2,A),2F12.5)') 0.0, ' H + ', 0.0, ' K + ', 1.0, ' L = ', 2.0, ' n +/- ', 1.0, '   Size-param:', &
      v(52), sg(52)
  write(1,'(/,A,/)') ' => Generalized S_HKL strain parameters ==>'
  write(1,'(A)') ' =>    S_400       S_004       S_220       S_202'
  write(1,'(4F12.6,/,4F12.6)') (v(j), j = 18, 21), (sg(j), j = 18, 21)
  write(1,'(/,A)') ' =>   Lorentzian-Anisotropic-Strain Mixing Parameter'
  write(1,'(5X,2F12.6)') v(33), sg(33)
  write(1,'(/,A,/)') ' => Generalized size parameters ==>'
  write(1,'(6F12.6,/,6F12.6)') (v(j), j = 51, 56), (sg(j), j = 51, 56)
  write(1,'(A)') ' '
  close(1)
  ! Phase-dependent shifts and three reflection classes (ModS -3):
  ! (1,0,0,2,0), (0,1,0,2,1), (0,0,1,3,0).
  open(1, file='shift_classes.out', status='replace')
  write(1,'(/,/,A)') ' =>  Phase-dependent shift parameters '
  write(1,'(A,3F14.6)') '       Zero_Ph: ', v(95), sh(95), sg(95)
  write(1,'(A,3F14.6)') '      SyCos_Ph: ', v(96), sh(96), sg(96)
  write(1,'(A,3F14.6)') '      SySin_Ph: ', v(97), sh(97), sg(97)
  write(1,'(/,/,A,/)') ' => Additional Shift Parameters'
  write(1,'(3X,5(I3,A),3F12.5)') 1, 'H + ', 0, 'K + ', 0, 'L = ', 2, 'n +/- ', 0, '   Shift-param:', v(64), sh(64), sg(64)
  write(1,'(3X,5(I3,A),3F12.5)') 0, 'H + ', 1, 'K + ', 0, 'L = ', 2, 'n +/- ', 1, '   Shift-param:', v(65), sh(65), sg(65)
  write(1,'(3X,5(I3,A),3F12.5)') 0, 'H + ', 0, 'K + ', 1, 'L = ', 3, 'n +/- ', 0, '   Shift-param:', v(66), sh(66), sg(66)
  write(1,'(/,/)')
  close(1)
  open(1, file='shift_classes.sum', status='replace')
  write(1,'(/,/,A)') ' =>  Phase-dependent shift parameters '
  write(1,'(A,2F14.6)') '       Zero_Ph: ', v(95), sg(95)
  write(1,'(A,2F14.6)') '      SyCos_Ph: ', v(96), sg(96)
  write(1,'(A,2F14.6)') '      SySin_Ph: ', v(97), sg(97)
  write(1,'(/,A,/)') ' => Additional Shift Parameters'
  write(1,'(3X,5(I3,A),2F12.5)') 1, 'H + ', 0, 'K + ', 0, 'L = ', 2, 'n +/- ', 0, '   Shift-param:', v(64), sg(64)
  write(1,'(3X,5(I3,A),2F12.5)') 0, 'H + ', 1, 'K + ', 0, 'L = ', 2, 'n +/- ', 1, '   Shift-param:', v(65), sg(65)
  write(1,'(3X,5(I3,A),2F12.5)') 0, 'H + ', 0, 'K + ', 1, 'L = ', 3, 'n +/- ', 0, '   Shift-param:', v(66), sg(66)
  close(1)
  ! ModS 102: the D2 row of four and the two D4 rows.
  open(1, file='shift_monoclinic.out', status='replace')
  write(1,'(/,/,A,/)') ' => Additional Shift Parameters'
  write(1,'(A)') ' =>        D2_200              D2_020              D2_002              D2_101'
  write(1,'(1X,4(3F8.4,1X))') (v(j), sh(j), sg(j), j = 64, 67)
  write(1,'(A)') ' =>        D4_400                   D4_040                   D4_004                   D4_220' // &
                 '                     D4_202 '
  write(1,'(1X,5(3F8.4,1X))') (v(j), sh(j), sg(j), j = 70, 74)
  write(1,'(A)') ' =>        D4_022                   D4_121                   D4_301                   D4_103'
  write(1,'(1X,4(3F8.4,1X))') (v(j), sh(j), sg(j), j = 75, 78)
  write(1,'(/,/)')
  close(1)
  ! Special reflections of phase 2 (base slot 110) after two of phase 1:
  ! slots 121-135 hold 0.001 s, slot 121 moves by 0.0005 (sigma 0.0001).
  v = 0; sh = 0; sg = 0
  do j = 121, 135
    v(j) = 0.001 * j
  end do
  v(121) = v(121) + 0.0005; sg(121) = abs(1.0 * sqrt(abs(1.0e-8)))
  open(1, file='own_profile_reflections.out', status='replace')
  write(1,'(/,/,A,/,A,A)') ' => Parameters of special reflections selected by the user:', &
    '   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma', &
    '     Del_U/sig1    Sigma     Del_Y/gam2    Sigma'
  write(1,'(3i4,i5,10f12.5)') 1, 1, 1, 0, (v(j), sg(j), j = 121, 125)
  write(1,'(3i4,i5,10f12.5)') 2, 0, 0, 0, (v(j), sg(j), j = 126, 130)
  write(1,'(3i4,i5,10f12.5)') -3, 10000, 1, 1, (v(j), sg(j), j = 131, 135)
  close(1)
  ! A superspace phase with two modulation indices on a time-of-flight
  ! pattern: D-HG^2 and its sigma with three decimals.
  open(1, file='own_profile_reflections_tof.out', status='replace')
  write(1,'(/,/,A,/,A,A)') ' => Parameters of special reflections selected by the user:', &
    '   h   k   l   m   n      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma', &
    '     Del_U/sig1    Sigma     Del_Y/gam2    Sigma'
  write(1,'(5i4,2f12.3,8f12.5)') 1, 0, 2, -1, 1, 12.34567, 0.0123, 0.5, 0.01, 0.002, 0.0001, 0.0, 0.0, -0.25, 0.03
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
