; Code-model port modifiers: name, description.
*%v,Single-ended voltage
*%vd,Differential voltage
*%i,Single-ended current
*%id,Differential current
*%g,Single-ended conductance (VCCS)
*%gd,Differential conductance (VCCS)
*%h,Single-ended resistance (CCVS)
*%hd,Differential resistance (CCVS)
*%d,Digital
*%vnam,Voltage source name (current input)
