! Reference atom-coordinate file of atom_file_test.cpp, printed by gfortran
! with the file's formats: phase 2 in "I 1 2 1" (operators x,y,z and
! -x,y,-z, body centring), not centrosymmetric; atoms Ti (0.1, 0.2, 1.25),
! a long label on the two-fold axis (0, 0.25, 0) and O2 at x = 0.999996.
! Build and run: gfortran atom_file.f90 -o a && ./a
program atom_file
  implicit none
  real(4) :: cell(6), x, a, b
  character(len=20) :: spg
  character(len=10) :: lab
  cell = (/ 5.0, 6.0, 7.0, 90.0, 101.5, 90.0 /)
  spg = 'I 1 2 1'
  open(1, file='atom_file.txt', status='replace')
  write(1,'(a,i3)') 'TITLE  Atom coordinates of phase no:', 2
  write(1,'(a,6f11.6)') 'CELL ', cell
  write(1,'(a,a20)') 'SPGR ', spg
  ! Ti: the two operator images, then each plus (1/2, 1/2, 1/2).
  lab = 'Ti_1'; write(1,'(a8,1x,3f8.5)') lab, 0.1, 0.2, 0.25
  lab = 'Ti_2'; write(1,'(a8,1x,3f8.5)') lab, 0.9, 0.2, 0.75
  lab = 'Ti_3'; write(1,'(a8,1x,3f8.5)') lab, 0.6, 0.7, 0.75
  lab = 'Ti_4'; write(1,'(a8,1x,3f8.5)') lab, 0.4, 0.7, 0.25
  ! On the axis: a centred lattice keeps the equal operator image; the
  ! centring image is new once. The label is cut to eight characters.
  lab = 'Oxygen_1'; write(1,'(a8,1x,3f8.5)') lab, 0.0, 0.25, 0.0
  lab = 'Oxygen_2'; write(1,'(a8,1x,3f8.5)') lab, 0.0, 0.25, 0.0
  lab = 'Oxygen_3'; write(1,'(a8,1x,3f8.5)') lab, 0.5, 0.75, 0.5
  ! x = 0.999996 ends just below 0; -x ends just above 0; of their two
  ! centring images (x + 1/2) only the first is new (within 0.0002).
  x = 0.999996
  a = x - floor(x)
  if (a >= 0.99999) a = a - 1.0
  b = -x - floor(-x)
  if (b >= 0.99999) b = b - 1.0
  lab = 'O2_1'; write(1,'(a8,1x,3f8.5)') lab, a, 0.5, 0.5
  lab = 'O2_2'; write(1,'(a8,1x,3f8.5)') lab, b, 0.5, 0.5
  lab = 'O2_3'; write(1,'(a8,1x,3f8.5)') lab, a + 0.5, 0.0, 0.0
  close(1)
end program atom_file
