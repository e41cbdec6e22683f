! Reference lines of the restraint listings for the results tests: two distance restraints
! and one angle restraint of a phase, and two linear restraints with their sums, in the
! layouts of the cycle listing, written by gfortran in single precision.
! Build and run: gfortran restraint_block.f90 -o /tmp/rb && /tmp/rb  (writes rb.out)
program restraint_block
  implicit none
  real :: chi2, s2, sm, lr, vobs(2), vcal(2), sig(2), coef(3,2), val(3,2)
  integer :: i, j, m(2), last
  character(len=256) :: text
  character(len=40) :: fmt
  chi2 = 2.0; s2 = 1000.0
  open(7, file='rb.out', status='replace')
  write(7, '(/,a,/)') ' => Distance  restraints:      Dobs     Dcalc  diff/sigma'
  write(7, '(a,a,a,a,a,2f10.5,f12.5)') '    (', 'Si1   ', ' - ', 'O1    ', '):       ', 1.61, 1.6234, &
       (1.61 - 1.6234) / 0.01
  write(7, '(a,a,a,a,a,2f10.5,f12.5)') '    (', 'Si1   ', ' - ', 'O2    ', '):       ', 1.6, 1.5901, &
       (1.6 - 1.5901) / 0.02
  sm = chi2 * 3.0 * 0.5
  write(7, '(/,a,/,a,i3,a,g12.3,tr4,a,f12.5,/,a,g12.3,/,a,g12.3)') ' => Restraints(dist):', &
       '         Sum{W(Dobs-Dcal)**2}/', 3, ' =', 0.5, ' SM/S2 =', sm / s2, &
       '    SM= Chi2*Sum{W(Dobs-Dcal)**2} =', sm, '    S2=      Sum{w(yobs-ycal)**2} =', s2
  write(7, '(a,i3,a,f10.4)') '   Rms=Sqrt{Sum[Dobs-Dcal]**2/', 3, '}=', 0.0123
  write(7, '(/,a,/)') ' => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    '
  write(7, '(3(a,a),a,2f10.2,f12.5)') '    (', 'O1    ', ' - ', 'Si1   ', ' - ', 'O2    ', '):', 109.47, &
       108.9, (109.47 - 108.9) / 0.5
  sm = chi2 * 1.0 * 1.2996
  write(7, '(/,a,/,a,i3,a,g12.3,tr4,a,f12.5,/,a,g12.3,/,a,g12.3)') ' => Restraints(Angles):', &
       '         Sum{W(Angobs-Angcal)**2}/', 1, ' =', 1.2996, ' SM/S2 =', sm / s2, &
       '    SM= Chi2*Sum{W(Angobs-Angcal)**2} =', sm, '    S2=      Sum{w(yobs-ycal)**2}     =', s2
  write(7, '(a,i3,a,f10.4)') '   Rms=Sqrt{Sum[Angobs-Angcal]**2/', 1, '}=', 0.57
  ! Linear restraints: the second observed value refers to parameter 3, whose new value is 0.75.
  m = (/3, 1/)
  vobs = (/1.0, 0.75/); vcal = (/0.98, 0.7/); sig = (/0.01, 0.1/)
  coef(:,1) = (/1.0, -2.0, 0.5/); val(:,1) = (/0.2, 0.3, 0.4/)
  coef(1,2) = 1.0; val(1,2) = 0.7
  lr = 12.5
  write(7, '(/,/,a,/)') ' ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm'
  do i = 1, 2
    if (i == 1) then
      write(7, '(a,2f10.5,f12.5)') '    Indentifier: "sum of occ"    ', vobs(i), vcal(i), (vobs(i) - vcal(i)) / sig(i)
    else
      write(7, '(a,2f10.5,f12.5)') '    Indentifier: "ref"    ', vobs(i), vcal(i), (vobs(i) - vcal(i)) / sig(i)
    end if
    fmt = '(a,i2,a,  (f10.5,a,f10.5,a))'
    write(fmt(9:10), '(i2)') m(i)
    text = ' '
    write(text, fmt) '    - Equation#', i, ' -> ', (coef(j,i), '*', val(j,i), '+', j = 1, m(i))
    last = len_trim(text)
    write(text(last:), '(a,f10.5,a,f10.5)') ' = ', vcal(i), '        Obs:', vobs(i)
    write(7, '(a)') trim(text)
  end do
  write(7, '(/,a,/,a,i3,a,g12.3,tr4,a,f12.5)') ' => Sum Restraints(linear):', &
       '         Sum{W(Vobs-Vcal)**2}/', 2, ' =', lr / 2.0 / chi2, ' LR/S2 =', lr / s2
  write(7, '(a,g12.3)') '    LR= Chi2*Sum{W(Vobs-Vcal)**2} =', lr
  write(7, '(a,g12.3)') '    S2=      Sum{w(yobs-ycal)**2} =', s2
  write(7, '(/,a,g10.3)') ' => Global user-weigthed Chi2 (Bragg contrib.): ', chi2
end program restraint_block
