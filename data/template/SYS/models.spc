; SPICE model kinds: record line (name, description, family, parameter count[, library, file]), then its parameters.
; diode
*D,Diode,,9
1,1,0,Saturation current,,IS=,A,0,0,0
2,1,0,Ohmic resistance,,RS=,Ohm,0,0,0
3,1,0,Emission coefficient,,N=,,0,0,0
4,1,0,Transit time,,TT=,s,0,0,0
5,1,0,Junction capacitance,,CJO=,F,0,0,0
6,1,0,Junction potential,,VJ=,V,0,0,0
7,1,0,Grading coefficient,,M=,,0,0,0
8,1,0,Breakdown voltage,,BV=,V,0,0,0
9,1,0,Breakdown current,,IBV=,A,0,0,0
; NPN bipolar transistor
*NPN,NPN bipolar transistor,,11
1,1,0,Saturation current,,IS=,A,0,0,0
2,1,0,Forward beta,,BF=,,0,0,0
3,1,0,Reverse beta,,BR=,,0,0,0
4,1,0,Forward Early voltage,,VAF=,V,0,0,0
5,1,0,Base resistance,,RB=,Ohm,0,0,0
6,1,0,Collector resistance,,RC=,Ohm,0,0,0
7,1,0,Emitter resistance,,RE=,Ohm,0,0,0
8,1,0,B-E capacitance,,CJE=,F,0,0,0
9,1,0,B-C capacitance,,CJC=,F,0,0,0
10,1,0,Forward transit time,,TF=,s,0,0,0
11,1,0,Reverse transit time,,TR=,s,0,0,0
; PNP bipolar transistor
*PNP,PNP bipolar transistor,,11
1,1,0,Saturation current,,IS=,A,0,0,0
2,1,0,Forward beta,,BF=,,0,0,0
3,1,0,Reverse beta,,BR=,,0,0,0
4,1,0,Forward Early voltage,,VAF=,V,0,0,0
5,1,0,Base resistance,,RB=,Ohm,0,0,0
6,1,0,Collector resistance,,RC=,Ohm,0,0,0
7,1,0,Emitter resistance,,RE=,Ohm,0,0,0
8,1,0,B-E capacitance,,CJE=,F,0,0,0
9,1,0,B-C capacitance,,CJC=,F,0,0,0
10,1,0,Forward transit time,,TF=,s,0,0,0
11,1,0,Reverse transit time,,TR=,s,0,0,0
; N-channel JFET
*NJF,N-channel junction FET,,7
1,1,0,Threshold voltage,,VTO=,V,0,0,0
2,1,0,Transconductance,,BETA=,A/V2,0,0,0
3,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
4,1,0,Drain resistance,,RD=,Ohm,0,0,0
5,1,0,Source resistance,,RS=,Ohm,0,0,0
6,1,0,G-S capacitance,,CGS=,F,0,0,0
7,1,0,G-D capacitance,,CGD=,F,0,0,0
; P-channel JFET
*PJF,P-channel junction FET,,7
1,1,0,Threshold voltage,,VTO=,V,0,0,0
2,1,0,Transconductance,,BETA=,A/V2,0,0,0
3,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
4,1,0,Drain resistance,,RD=,Ohm,0,0,0
5,1,0,Source resistance,,RS=,Ohm,0,0,0
6,1,0,G-S capacitance,,CGS=,F,0,0,0
7,1,0,G-D capacitance,,CGD=,F,0,0,0
; NMOS level 1
*NMOS,NMOS MOSFET level 1,1,9
1,1,0,Level,,LEVEL=,,0,0,0
2,1,0,Threshold voltage,,VTO=,V,0,0,0
3,1,0,Transconductance,,KP=,A/V2,0,0,0
4,1,0,Bulk threshold,,GAMMA=,,0,0,0
5,1,0,Surface potential,,PHI=,V,0,0,0
6,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
7,1,0,Oxide thickness,,TOX=,m,0,0,0
8,1,0,G-S overlap capacitance,,CGSO=,F/m,0,0,0
9,1,0,G-D overlap capacitance,,CGDO=,F/m,0,0,0
; NMOS level 2
*NMOS,NMOS MOSFET level 2,2,12
1,1,0,Level,,LEVEL=,,0,0,0
2,1,0,Threshold voltage,,VTO=,V,0,0,0
3,1,0,Transconductance,,KP=,A/V2,0,0,0
4,1,0,Bulk threshold,,GAMMA=,,0,0,0
5,1,0,Surface potential,,PHI=,V,0,0,0
6,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
7,1,0,Oxide thickness,,TOX=,m,0,0,0
8,1,0,G-S overlap capacitance,,CGSO=,F/m,0,0,0
9,1,0,G-D overlap capacitance,,CGDO=,F/m,0,0,0
10,1,0,Substrate doping,,NSUB=,1/cm3,0,0,0
11,1,0,Surface mobility,,UO=,cm2/Vs,0,0,0
12,1,0,Lateral diffusion,,LD=,m,0,0,0
; NMOS level 3
*NMOS,NMOS MOSFET level 3,3,15
1,1,0,Level,,LEVEL=,,0,0,0
2,1,0,Threshold voltage,,VTO=,V,0,0,0
3,1,0,Transconductance,,KP=,A/V2,0,0,0
4,1,0,Bulk threshold,,GAMMA=,,0,0,0
5,1,0,Surface potential,,PHI=,V,0,0,0
6,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
7,1,0,Oxide thickness,,TOX=,m,0,0,0
8,1,0,G-S overlap capacitance,,CGSO=,F/m,0,0,0
9,1,0,G-D overlap capacitance,,CGDO=,F/m,0,0,0
10,1,0,Substrate doping,,NSUB=,1/cm3,0,0,0
11,1,0,Surface mobility,,UO=,cm2/Vs,0,0,0
12,1,0,Lateral diffusion,,LD=,m,0,0,0
13,1,0,Mobility modulation,,THETA=,1/V,0,0,0
14,1,0,Static feedback,,ETA=,,0,0,0
15,1,0,Saturation field factor,,KAPPA=,,0,0,0
; PMOS level 1
*PMOS,PMOS MOSFET level 1,1,9
1,1,0,Level,,LEVEL=,,0,0,0
2,1,0,Threshold voltage,,VTO=,V,0,0,0
3,1,0,Transconductance,,KP=,A/V2,0,0,0
4,1,0,Bulk threshold,,GAMMA=,,0,0,0
5,1,0,Surface potential,,PHI=,V,0,0,0
6,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
7,1,0,Oxide thickness,,TOX=,m,0,0,0
8,1,0,G-S overlap capacitance,,CGSO=,F/m,0,0,0
9,1,0,G-D overlap capacitance,,CGDO=,F/m,0,0,0
; PMOS level 2
*PMOS,PMOS MOSFET level 2,2,12
1,1,0,Level,,LEVEL=,,0,0,0
2,1,0,Threshold voltage,,VTO=,V,0,0,0
3,1,0,Transconductance,,KP=,A/V2,0,0,0
4,1,0,Bulk threshold,,GAMMA=,,0,0,0
5,1,0,Surface potential,,PHI=,V,0,0,0
6,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
7,1,0,Oxide thickness,,TOX=,m,0,0,0
8,1,0,G-S overlap capacitance,,CGSO=,F/m,0,0,0
9,1,0,G-D overlap capacitance,,CGDO=,F/m,0,0,0
10,1,0,Substrate doping,,NSUB=,1/cm3,0,0,0
11,1,0,Surface mobility,,UO=,cm2/Vs,0,0,0
12,1,0,Lateral diffusion,,LD=,m,0,0,0
; PMOS level 3
*PMOS,PMOS MOSFET level 3,3,15
1,1,0,Level,,LEVEL=,,0,0,0
2,1,0,Threshold voltage,,VTO=,V,0,0,0
3,1,0,Transconductance,,KP=,A/V2,0,0,0
4,1,0,Bulk threshold,,GAMMA=,,0,0,0
5,1,0,Surface potential,,PHI=,V,0,0,0
6,1,0,Channel-length modulation,,LAMBDA=,1/V,0,0,0
7,1,0,Oxide thickness,,TOX=,m,0,0,0
8,1,0,G-S overlap capacitance,,CGSO=,F/m,0,0,0
9,1,0,G-D overlap capacitance,,CGDO=,F/m,0,0,0
10,1,0,Substrate doping,,NSUB=,1/cm3,0,0,0
11,1,0,Surface mobility,,UO=,cm2/Vs,0,0,0
12,1,0,Lateral diffusion,,LD=,m,0,0,0
13,1,0,Mobility modulation,,THETA=,1/V,0,0,0
14,1,0,Static feedback,,ETA=,,0,0,0
15,1,0,Saturation field factor,,KAPPA=,,0,0,0
; voltage-controlled switch
*SW,Voltage-controlled switch,,4
1,1,0,Threshold voltage,,VT=,V,0,0,0
2,1,0,Hysteresis voltage,,VH=,V,0,0,0
3,1,0,On resistance,,RON=,Ohm,0,0,0
4,1,0,Off resistance,,ROFF=,Ohm,0,0,0
; current-controlled switch
*CSW,Current-controlled switch,,4
1,1,0,Threshold current,,IT=,A,0,0,0
2,1,0,Hysteresis current,,IH=,A,0,0,0
3,1,0,On resistance,,RON=,Ohm,0,0,0
4,1,0,Off resistance,,ROFF=,Ohm,0,0,0
; uniform RC line
*URC,Uniform distributed RC line,,4
1,1,0,Propagation constant,,K=,,0,0,0
2,1,0,Maximum frequency,,FMAX=,Hz,0,0,0
3,1,0,Resistance per length,,RPERL=,Ohm/m,0,0,0
4,1,0,Capacitance per length,,CPERL=,F/m,0,0,0
; lossy transmission line
*LTRA,Lossy transmission line,,5
1,1,0,Resistance per length,,R=,Ohm/m,0,0,0
2,1,0,Inductance per length,,L=,H/m,0,0,0
3,1,0,Conductance per length,,G=,S/m,0,0,0
4,1,0,Capacitance per length,,C=,F/m,0,0,0
5,1,0,Length,,LEN=,m,0,0,0
; AD bridge
*ADC_BRIDGE,Analog to digital bridge,,4,digital,
1,1,0,Input low level,,in_low=,V,0,0,0
2,1,0,Input high level,,in_high=,V,0,0,0
3,1,0,Rise delay,,rise_delay=,s,0,0,0
4,1,0,Fall delay,,fall_delay=,s,0,0,0
; DA bridge
*DAC_BRIDGE,Digital to analog bridge,,6,digital,
1,1,0,Output low level,,out_low=,V,0,0,0
2,1,0,Output high level,,out_high=,V,0,0,0
3,1,0,Output undefined level,,out_undef=,V,0,0,0
4,1,0,Input load,,input_load=,F,0,0,0
5,1,0,Rise time,,t_rise=,s,0,0,0
6,1,0,Fall time,,t_fall=,s,0,0,0
; Digital buffer
*d_buffer,Digital buffer,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital inverter
*d_inverter,Digital inverter,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital AND gate
*d_and,Digital AND gate,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital NAND gate
*d_nand,Digital NAND gate,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital OR gate
*d_or,Digital OR gate,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital NOR gate
*d_nor,Digital NOR gate,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital XOR gate
*d_xor,Digital XOR gate,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital XNOR gate
*d_xnor,Digital XNOR gate,,3,digital,
1,1,0,Rise delay,,rise_delay=,s,0,0,0
2,1,0,Fall delay,,fall_delay=,s,0,0,0
3,1,0,Input load,,input_load=,F,0,0,0
; Digital D flip-flop
*d_dff,Digital D flip-flop,,6,digital,
1,1,0,Clock delay,,clk_delay=,s,0,0,0
2,1,0,Set delay,,set_delay=,s,0,0,0
3,1,0,Reset delay,,reset_delay=,s,0,0,0
4,1,0,Initial state,,ic=,,0,0,0
5,1,0,Rise delay,,rise_delay=,s,0,0,0
6,1,0,Fall delay,,fall_delay=,s,0,0,0
; Digital JK flip-flop
*d_jkff,Digital JK flip-flop,,6,digital,
1,1,0,Clock delay,,clk_delay=,s,0,0,0
2,1,0,Set delay,,set_delay=,s,0,0,0
3,1,0,Reset delay,,reset_delay=,s,0,0,0
4,1,0,Initial state,,ic=,,0,0,0
5,1,0,Rise delay,,rise_delay=,s,0,0,0
6,1,0,Fall delay,,fall_delay=,s,0,0,0
; Digital T flip-flop
*d_tff,Digital T flip-flop,,6,digital,
1,1,0,Clock delay,,clk_delay=,s,0,0,0
2,1,0,Set delay,,set_delay=,s,0,0,0
3,1,0,Reset delay,,reset_delay=,s,0,0,0
4,1,0,Initial state,,ic=,,0,0,0
5,1,0,Rise delay,,rise_delay=,s,0,0,0
6,1,0,Fall delay,,fall_delay=,s,0,0,0
; Digital SR flip-flop
*d_srff,Digital SR flip-flop,,6,digital,
1,1,0,Clock delay,,clk_delay=,s,0,0,0
2,1,0,Set delay,,set_delay=,s,0,0,0
3,1,0,Reset delay,,reset_delay=,s,0,0,0
4,1,0,Initial state,,ic=,,0,0,0
5,1,0,Rise delay,,rise_delay=,s,0,0,0
6,1,0,Fall delay,,fall_delay=,s,0,0,0
; Digital D latch
*d_dlatch,Digital D latch,,7,digital,
1,1,0,Data delay,,data_delay=,s,0,0,0
2,1,0,Enable delay,,enable_delay=,s,0,0,0
3,1,0,Set delay,,set_delay=,s,0,0,0
4,1,0,Reset delay,,reset_delay=,s,0,0,0
5,1,0,Initial state,,ic=,,0,0,0
6,1,0,Rise delay,,rise_delay=,s,0,0,0
7,1,0,Fall delay,,fall_delay=,s,0,0,0
; Digital pull-up
*d_pullup,Digital pull-up,,1,digital,
1,1,0,Load,,load=,F,0,0,0
; Digital pull-down
*d_pulldown,Digital pull-down,,1,digital,
1,1,0,Load,,load=,F,0,0,0
; Controlled digital oscillator
*d_osc,Controlled digital oscillator,,4,digital,
1,1,0,Control values,,cntl_array=,,0,0,0
2,1,0,Frequencies,,freq_array=,Hz,0,0,0
3,1,0,Duty cycle,,duty_cycle=,,0,0,0
4,1,0,Initial phase,,init_phase=,deg,0,0,0
; Digital signal source
*d_source,Digital signal source,,2,digital,source.txt
1,1,0,Input file,,input_file=,,0,0,0
2,1,0,Input load,,input_load=,F,0,0,0
; Gain block
*gain,Gain block,,3,analog,
1,1,0,Input offset,,in_offset=,V,0,0,0
2,1,0,Gain,,gain=,,0,0,0
3,1,0,Output offset,,out_offset=,V,0,0,0
; Summer
*summer,Summer,,3,analog,
1,1,0,Input gains,,in_gain=,,0,0,0
2,1,0,Output gain,,out_gain=,,0,0,0
3,1,0,Output offset,,out_offset=,V,0,0,0
; Multiplier
*mult,Multiplier,,3,analog,
1,1,0,Input gains,,in_gain=,,0,0,0
2,1,0,Output gain,,out_gain=,,0,0,0
3,1,0,Output offset,,out_offset=,V,0,0,0
; Limiter
*limit,Limiter,,3,analog,
1,1,0,Gain,,gain=,,0,0,0
2,1,0,Lower limit,,out_lower_limit=,V,0,0,0
3,1,0,Upper limit,,out_upper_limit=,V,0,0,0
; Integrator
*int,Integrator,,2,analog,
1,1,0,Gain,,gain=,,0,0,0
2,1,0,Initial output,,out_ic=,V,0,0,0
; Differentiator
*d_dt,Differentiator,,1,analog,
1,1,0,Gain,,gain=,,0,0,0
; S-domain transfer function
*s_xfer,S-domain transfer function,,2,analog,
1,1,0,Numerator coefficients,,num_coeff=,,0,0,0
2,1,0,Denominator coefficients,,den_coeff=,,0,0,0
