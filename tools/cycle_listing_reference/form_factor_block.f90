! Reference lines of the form-factor section of one multipole atom (N_t 5) in its final
! cycle, for the results tests: the layouts of the listing with single-precision values,
! written by gfortran. Slot 13 (beta11) keeps its value: its shift was taken by the betas
! block before, and is only listed here.
! Build and run: gfortran form_factor_block.f90 -o /tmp/fb && /tmp/fb  (writes fb.out, fb.sum)
program form_factor_block
  implicit none
  real :: v(13:50), d(13:50), s(13:50), mom, sig
  integer :: k
  do k = 13, 50
    v(k) = 0.01 * k
  end do
  d = 0.0; s = 0.0
  v(19) = 2.0; d(19) = 0.1; s(19) = sqrt(0.01)
  v(21) = 0.5; d(21) = 0.05; s(21) = sqrt(0.0025)
  d(13) = 0.001; s(13) = sqrt(1.0e-6)
  v(19) = v(19) + d(19)
  v(21) = v(21) + d(21)
  mom = v(19) + v(21)
  sig = s(19) + s(21)
  open(7, file='fb.out', status='replace')
  open(8, file='fb.sum', status='replace')
  write(7, '(/,tr1,a,/)') '=>', 'Form-Factor Parameters and ADPs:'
  write(7, '(/,tr1,a)') 'Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..'
  write(7, '(/,tr1,a,/)') 'Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23'
  write(8, '(/,tr1,a,a,/)') '=>', 'Form-Factor Parameters and ADPs:'
  write(8, '(a)') 'Atom        f1        f2        f3        f4        f5        f6        f7'
  write(8, '(a)') '           sf1       sf2       sf3       sf4       sf5       sf6       sf7'
  write(8, '(a)') '            f8        f9       f10       f11       f12       f13       f14'
  write(8, '(a)') '           sf8       sf9      sf10      sf11      sf12      sf13      sf14'
  write(8, '(a)') '         bet11     bet22     bet33     bet12     bet13     bet23'
  write(8, '(a)') '        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23'
  write(7, '(tr1,a,6f12.6,/,6(tr7,6f12.6,/))') 'Fe1   ', (v(k), d(k), s(k), k = 13, 32)
  write(8, '(tr1,a,7(tr1,f9.5),/,3(tr7,7(tr1,f9.5),/))') 'Fe1   ', v(19:25), s(19:25), v(26:32), s(26:32)
  write(7, '(9(tr5,6f12.6,/))') (v(k), d(k), s(k), k = 33, 50)
  write(8, '(4(tr5,7(tr1,f9.5),/),2(tr5,4(tr1,f9.5),/))') v(33:39), s(33:39), v(40:46), s(40:46), &
       v(47:50), s(47:50)
  write(7, '(tr1,a,6f12.6,/,6(tr7,6f12.6,/))') 'Fe1   ', (v(k), d(k), s(k), k = 13, 18)
  write(8, '(tr1,a,6(tr1,f9.5),/,3(tr5,6(tr1,f9.5),/))') 'Fe1   ', v(13:18), s(13:18)
  write(7, '(tr8,a,f10.4,a,f10.4,a,/)') 'Magnetic Moment: ', mom, ' (+/- ', sig, ') Bohr magnetons'
  write(8, '(tr8,a,f10.4,a,f10.4,a,/)') 'Magnetic Moment: ', mom, ' (+/- ', sig, ') Bohr magnetons'
end program form_factor_block
