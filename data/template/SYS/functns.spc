; Source functions: record line (name, description, parameter count, repeat flag), then name, text, unit.
; PWL repeats its pair of parameters.
*PULSE,Pulse,7,0
V1,Initial value,V
V2,Pulsed value,V
TD,Delay time,s
TR,Rise time,s
TF,Fall time,s
PW,Pulse width,s
PER,Period,s
*SIN,Sine wave,6,0
VO,Offset,V
VA,Amplitude,V
FREQ,Frequency,Hz
TD,Delay,s
THETA,Damping factor,1/s
PHASE,Phase,deg
*EXP,Exponential,6,0
V1,Initial value,V
V2,Pulsed value,V
TD1,Rise delay time,s
TAU1,Rise time constant,s
TD2,Fall delay time,s
TAU2,Fall time constant,s
*PWL,Piece-wise linear,2,1
T,Time,s
V,Value,V
*SFFM,Single-frequency FM,5,0
VO,Offset,V
VA,Amplitude,V
FC,Carrier frequency,Hz
MDI,Modulation index,
FS,Signal frequency,Hz
*AM,Amplitude modulation,5,0
VA,Amplitude,V
VO,Offset,V
MF,Modulating frequency,Hz
FC,Carrier frequency,Hz
TD,Delay,s
