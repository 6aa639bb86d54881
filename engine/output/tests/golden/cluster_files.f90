! Reference cluster files of cdr_template_test.cpp, printed by gfortran with
! the files' formats: reflections (100) at 20.00, (110) at 20.02 and (111) at
! 25.00 degrees, FWHM 0.1, intensities 100, 50, 0 with uncertainties 3, 4, 0;
! cw = 1 and ci = 0.2 join the first two (0.02 < 0.1), the third stands alone.
! Build and run: gfortran cluster_files.f90 -o c && ./c
program cluster_files
  implicit none
  character(len=30) :: phase
  character(len=40) :: note, fmt
  phase = 'Test phase'
  note = ' -> Obs = j LP F^2'
  fmt = '(3i4,2f16.5,i4,3f14.4)'
  open(1, file='cluster_int.txt', status='replace')
  write(1,'(a,i3,1x,a30,a,a40)') '! Phase No.: ', 1, phase, '  Overlapped reflections re-grouped ', note
  write(1,'(a40)') fmt
  write(1,'(f9.5,2i4,f10.4)') 1.54056, 0, 2, 0.3
  write(1,'(2f10.4)') 0.8, 0.0
  write(1,fmt) 1, 0, 0, -1.0, 3.0, 1, 1.5, -0.5, 20.0
  write(1,fmt) 1, 1, 0, 150.0, 5.0, 1, 2.5, 0.0, 20.02
  write(1,fmt) 1, 1, 1, 0.0, 1.0, 1, 0.0, 0.0, 25.0
  close(1)
  open(1, file='cluster_pow.txt', status='replace')
  write(1,'(3i4,f16.4,2i3,i5,f12.3,f11.5)') 1, 0, 0, 150.0, 6, 2, 1, 20.0, 4.4363
  write(1,'(3i4,f16.4,2i3,i5,f12.3,f11.5)') 1, 1, 0, 150.0, 12, 2, 1, 20.02, 4.4319
  close(1)
  ! Time of flight (positions read as TOF), Jtyp -1: the sine of half the
  ! bank angle 90, the records from the end of the list, d as a fourth real.
  fmt = '(3i4,2f16.5,i4,4f14.4)'
  open(1, file='cluster_tof.txt', status='replace')
  write(1,'(a,i3,1x,a30,a,a40)') '! Phase No.: ', 1, phase, '  Overlapped reflections re-grouped ', note
  write(1,'(a40)') fmt
  write(1,'(f9.5,2i4)') sin(0.5 * 90.0 * 0.017453292), 0, -2
  write(1,fmt) 1, 1, 1, 0.0, 1.0, 1, 0.0, 0.0, 25.0, 3.5
  write(1,fmt) 1, 1, 0, 150.0, 5.0, 1, 2.5, 0.0, 20.02, 4.4319
  write(1,fmt) 1, 0, 0, -1.0, 3.0, 1, 1.5, -0.5, 20.0, 4.4363
  close(1)
  ! Jvi 13 with one propagation vector: (110) is its satellite; the
  ! multiplicity in the integer column, no vector lines in the head.
  fmt = '(4i4,2f16.5,i4,3f14.4)'
  open(1, file='cluster_satellites.txt', status='replace')
  write(1,'(a,i3,1x,a30,a,a40)') '! Phase No.: ', 1, phase, '  Overlapped reflections re-grouped ', note
  write(1,'(a40)') fmt
  write(1,'(f9.5,2i4,f10.4)') 1.54056, 0, 2, 0.3
  write(1,'(2f10.4)') 0.8, 0.0
  write(1,fmt) 1, 0, 0, 0, -1.0, 3.0, 6, 1.5, -0.5, 20.0
  write(1,fmt) 1, 1, 0, 1, 150.0, 5.0, 12, 2.5, 0.0, 20.02
  write(1,fmt) 1, 1, 1, 0, 0.0, 1.0, 8, 0.0, 0.0, 25.0
  close(1)
end program cluster_files
