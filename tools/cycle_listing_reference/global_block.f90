! Reference lines of one global-parameter block (constant wavelength, final cycle) for the
! results tests: the same layouts and single-precision values, written by gfortran.
! Build and run: gfortran global_block.f90 -o /tmp/gb && /tmp/gb  (writes gb.out, gb.sum, gb.rpa)
program global_block
  implicit none
  real :: v(20), d(20), s(20)
  integer :: k
  v = 0.0; d = 0.0; s = 0.0
  v(1) = 0.0123;  d(1) = 0.001;   s(1) = sqrt(1.0e-6)
  v(2) = 0.05;    d(2) = -0.01;   s(2) = sqrt(1.0e-4)
  v(9) = 1.5406;  d(9) = 0.0002;  s(9) = sqrt(4.0e-8)
  v(10) = 0.5;    d(10) = 0.01;   s(10) = sqrt(1.0e-4)
  v(11) = 0.2;    v(12) = 0.1
  v(14) = 100.0;  d(14) = 1.5;    s(14) = sqrt(0.25)
  v(15) = -2.5;   d(15) = 0.1;    s(15) = sqrt(0.01)
  v(16) = 0.00123
  v = v + d
  open(7, file='gb.out', status='replace')
  open(8, file='gb.sum', status='replace')
  open(2, file='gb.rpa', status='replace')
  do k = 7, 8
    write(k, '(/,a,i3,/)') ' ==> GLOBAL PARAMETERS FOR PATTERN#', 1
  end do
  write(7, '(/,a,3f10.4)') ' => Zero-point: ', v(1), d(1), s(1)
  write(7, '(a,3f10.6)') ' => Refined wavelength: ', v(9), d(9), s(9)
  write(7, '(/,a)') ' => Microabsorption parameters ==> '
  do k = 10, 12
    write(7, '(tr1,3f12.5)') v(k), d(k), s(k)
  end do
  write(7, '(a)') ''
  write(8, '(/,a,2f10.4)') ' => Zero-point: ', v(1), s(1)
  write(8, '(a,2f10.6)') ' => Refined wavelength: ', v(9), s(9)
  write(8, '(/,a)') ' => Microabsorption parameters ==> '
  do k = 10, 12
    write(8, '(tr29,2f12.5)') v(k), s(k)
  end do
  write(8, '(a)') ''
  write(2, '(a,2f10.5)') 'ZERO ', v(1), s(1)
  write(2, '(a,2f10.5)') 'LAMB ', v(9), s(9)
  write(2, '(a,6f10.5)') 'MICR ', (v(k), s(k), k = 10, 12)
  write(7, '(a)') ' => Background Polynomial Parameters ==>'
  write(8, '(a)') ' => Background Polynomial Parameters ==>'
  do k = 14, 19
    write(7, '(tr5,3g12.5)') v(k), d(k), s(k)
  end do
  do k = 14, 19
    write(8, '(tr29,2g12.5)') v(k), s(k)
  end do
  write(8, '(a)') ' '
  write(2, '(a,6g12.4)') 'BACK ', v(14:19)
  write(2, '(a,6g12.4)') 'SIGM ', s(14:19)
  write(7, '(/,a,3f8.4)') ' => Cos( theta)-shift parameter : ', v(2), d(2), s(2)
  write(7, '(a,3f8.4)') ' => Sin(2theta)-shift parameter : ', v(3), d(3), s(3)
  write(8, '(a,2f8.4)') ' => Cos( theta)-shift parameter : ', v(2), s(2)
  write(8, '(a,2f8.4)') ' => Sin(2theta)-shift parameter : ', v(3), s(3)
end program global_block
