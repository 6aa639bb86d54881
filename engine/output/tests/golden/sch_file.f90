! Reference drawing-program files of sch_file_test.cpp, printed by gfortran
! with the files' formats for the test's fixture: phase 2 "NaCl test" in
! F m -3 m (three operators written, centric at the origin) after a phase of
! one atom, atoms Na1 and Cl12 of the second phase.
! Build and run: gfortran sch_file.f90 -o s && ./s
program sch_file
  implicit none
  character(len=164) :: phase
  character(len=20) :: spg
  character(len=6) :: lab(2)
  real(4) :: cell(6), xyz(3,2), t(3,3)
  integer :: r(3,3,3), k, i
  phase = 'NaCl test'
  spg = 'F m -3 m'
  cell = (/ 5.6402, 5.6402, 5.6402, 90.0, 90.0, 90.0 /)
  lab = (/ 'Na1   ', 'Cl12  ' /)
  xyz(:,1) = (/ 0.0, 0.0, 0.0 /)
  xyz(:,2) = (/ 0.5, -0.125, 0.333333 /)
  r = 0
  do i = 1, 3
    r(i,i,1) = 1
  end do
  r(1,1,2) = -1; r(2,2,2) = -1; r(3,3,2) = 1
  r(1,2,3) = 1; r(2,3,3) = 1; r(3,1,3) = 1
  t(:,1) = 0.0
  t(:,2) = (/ 0.5, 0.0, 0.5 /)
  t(:,3) = (/ 0.25, 0.75, 0.0 /)

  open(1, file='sch_schakal.txt', status='replace')
  write(1,'(a,a70)') 'TITL ', phase
  write(1,'(a,a20)') 'Remark: ', spg
  write(1,'(a,6f10.4)') 'CELL ', cell
  do k = 1, 2
    write(1,'(a,1x,a,1x,3f10.5)') 'ATOM', lab(k), xyz(:,k)
  end do
  do k = 1, 3
    write(1,'(a,3(f12.6,3i4))') 'SYMM ', (t(i,k), r(i,:,k), i = 1, 3)
  end do
  write(1,'(a)') 'DUPL  1-X,1-Y,1-Z'
  write(1,'(a,a)') 'DUPL ', 'X, 1/2+Y, 1/2+Z    '
  write(1,'(a,a)') 'DUPL ', '1/2+X, Y, 1/2+Z    '
  write(1,'(a,a)') 'DUPL ', '1/2+X, 1/2+Y, Z    '
  write(1,'(a)') 'BOX    0.05  0.05  0.05'
  write(1,'(a)') 'ADD'
  write(1,'(a)') 'END'
  close(1)

  open(1, file='sch_struplo.txt', status='replace')
  write(1,'(a,a70,3x,a)') 'TITL ', phase, 'F'
  write(1,'(a,6f10.4)') 'CELL ', cell
  write(1,'(a,a20)') 'SPGR ', spg
  write(1,'(a)') 'FORM 4'
  write(1,'(a)') 'VIEW 1 0 0'
  write(1,'(a)') 'XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20'
  write(1,'(a)') 'OCTA 90 10 2.1 0.1'
  write(1,'(a)') 'TETR 109 10 1.7 0.36'
  write(1,'(a)') 'SHAD -1 '
  write(1,'(a)') 'BZRR 3.25 !Put here the correct information'
  write(1,'(a)') 'PARA 1 1 1 1 1 1 1 3.3'
  write(1,'(a)') 'END'
  write(1,'(a,1x,a,3f10.5)') 'Na', '1 ', xyz(:,1)
  write(1,'(a,1x,a,3f10.5)') 'Cl', '12', xyz(:,2)
  close(1)
end program sch_file
