; SPICE element kinds: record line, then its node lines and parameter lines.
; Comment lines hold no asterisk; sub-lines follow their record line directly.
; resistor
*R,Resistor,,,2,4
1,A
2,B
1,1,0,Resistance,,,Ohm,0,0,1000
2,1,0,Temperature,,TEMP=,C,0,0,0
3,1,4,Current,i,,A,0,0,0
4,1,4,Power,p,,W,0,0,0
; capacitor
*C,Capacitor,,,2,3
1,A
2,B
1,1,0,Capacitance,,,F,0,0,1e-06
2,1,0,Initial voltage,,IC=,V,0,0,0
3,1,4,Current,i,,A,0,0,0
; inductor
*L,Inductor,,,2,2
1,A
2,B
1,1,0,Inductance,,,H,0,0,0.001
2,1,0,Initial current,,IC=,A,0,0,0
; coupled inductors: the coupling element with its two inductors
*K,Coupled inductors,,,4,5
1,LA+
2,LA-
3,LB+
4,LB-
1,1,0,LA inductance,,,H,0,0,0.001
2,1,0,LA initial current,,IC=,A,0,0,0
3,1,0,LB inductance,,,H,0,0,0.001
4,1,0,LB initial current,,IC=,A,0,0,0
5,1,0,Coupling,,,,0,0,0.99
; diode
*D,Diode,D,,2,7
1,Anode,3,0,0
2,Cathode,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Area,,AREA=,,0,0,1
3,0,0,Off,,OFF,ON/OFF,0,0,0
4,1,0,Initial voltage,,IC=,V,0,0,0
5,1,0,Temperature,,TEMP=,C,0,0,0
6,1,4,Current,id,,A,0,0,0
7,1,4,Conductance,gd,,S,0,0,0
; NPN bipolar transistor
*Q,NPN bipolar transistor,NPN,,3,11
1,Collector,3,0,0
2,Base,3,0,0
3,Emitter,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Area,,AREA=,,0,0,1
3,0,0,Off,,OFF,ON/OFF,0,0,0
4,1,0,Temperature,,TEMP=,C,0,0,0
5,1,4,Collector current,ic,,A,0,0,0
6,1,4,Base current,ib,,A,0,0,0
7,1,4,Emitter current,ie,,A,0,0,0
8,1,4,Base-emitter voltage,vbe,,V,0,0,0
9,1,4,Base-collector voltage,vbc,,V,0,0,0
10,1,4,Transconductance,gm,,S,0,0,0
11,1,4,Input conductance,gpi,,S,0,0,0
; PNP bipolar transistor
*Q,PNP bipolar transistor,PNP,,3,11
1,Collector,3,0,0
2,Base,3,0,0
3,Emitter,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Area,,AREA=,,0,0,1
3,0,0,Off,,OFF,ON/OFF,0,0,0
4,1,0,Temperature,,TEMP=,C,0,0,0
5,1,4,Collector current,ic,,A,0,0,0
6,1,4,Base current,ib,,A,0,0,0
7,1,4,Emitter current,ie,,A,0,0,0
8,1,4,Base-emitter voltage,vbe,,V,0,0,0
9,1,4,Base-collector voltage,vbc,,V,0,0,0
10,1,4,Transconductance,gm,,S,0,0,0
11,1,4,Input conductance,gpi,,S,0,0,0
; N-channel junction FET
*J,N-channel junction FET,NJF,,3,6
1,Drain,3,0,0
2,Gate,3,0,0
3,Source,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Area,,AREA=,,0,0,1
3,0,0,Off,,OFF,ON/OFF,0,0,0
4,1,0,Temperature,,TEMP=,C,0,0,0
5,1,4,Drain current,id,,A,0,0,0
6,1,4,Transconductance,gm,,S,0,0,0
; P-channel junction FET
*J,P-channel junction FET,PJF,,3,6
1,Drain,3,0,0
2,Gate,3,0,0
3,Source,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Area,,AREA=,,0,0,1
3,0,0,Off,,OFF,ON/OFF,0,0,0
4,1,0,Temperature,,TEMP=,C,0,0,0
5,1,4,Drain current,id,,A,0,0,0
6,1,4,Transconductance,gm,,S,0,0,0
; N-channel MOSFET
*M,N-channel MOSFET,NMOS,,4,12
1,Drain,3,0,0
2,Gate,3,0,0
3,Source,3,0,0
4,Bulk,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Channel length,,L=,m,0,0,1e-06
3,1,0,Channel width,,W=,m,0,0,1e-05
4,1,0,Drain area,,AD=,m2,0,0,0
5,1,0,Source area,,AS=,m2,0,0,0
6,0,0,Off,,OFF,ON/OFF,0,0,0
7,1,0,Temperature,,TEMP=,C,0,0,0
8,1,4,Drain current,id,,A,0,0,0
9,1,4,Gate-source voltage,vgs,,V,0,0,0
10,1,4,Drain-source voltage,vds,,V,0,0,0
11,1,4,Transconductance,gm,,S,0,0,0
12,1,4,Output conductance,gds,,S,0,0,0
; P-channel MOSFET
*M,P-channel MOSFET,PMOS,,4,12
1,Drain,3,0,0
2,Gate,3,0,0
3,Source,3,0,0
4,Bulk,3,0,0
1,-1,0,Model,,,,0,0,1
2,1,0,Channel length,,L=,m,0,0,1e-06
3,1,0,Channel width,,W=,m,0,0,1e-05
4,1,0,Drain area,,AD=,m2,0,0,0
5,1,0,Source area,,AS=,m2,0,0,0
6,0,0,Off,,OFF,ON/OFF,0,0,0
7,1,0,Temperature,,TEMP=,C,0,0,0
8,1,4,Drain current,id,,A,0,0,0
9,1,4,Gate-source voltage,vgs,,V,0,0,0
10,1,4,Drain-source voltage,vds,,V,0,0,0
11,1,4,Transconductance,gm,,S,0,0,0
12,1,4,Output conductance,gds,,S,0,0,0
; independent voltage source
*V,Voltage source,,,2,5
1,+
2,-
1,1,0,DC value,,DC,V,0,0,0
2,1,0,AC magnitude,,AC,V,0,0,0
3,1,0,AC phase,,,deg,0,0,0
4,-2,0,Source function,,,,0,0,0
5,1,4,Current,i,,A,0,0,0
; independent current source
*I,Current source,,,2,4
1,+
2,-
1,1,0,DC value,,DC,A,0,0,0
2,1,0,AC magnitude,,AC,A,0,0,0
3,1,0,AC phase,,,deg,0,0,0
4,-2,0,Source function,,,,0,0,0
; Voltage-controlled voltage source
*E,Voltage-controlled voltage source,,,4,1
1,+
2,-
3,Control +
4,Control -
1,1,0,Gain,,,,0,0,1
; Voltage-controlled voltage source, polynomial
*E,Voltage-controlled voltage source (polynomial),POLY,,2,2
1,+
2,-
1,7,0,Dimension,,POLY,,0,0,1
2,8,0,Controlling nodes and coefficients,,,,0,0,0
; Voltage-controlled current source
*G,Voltage-controlled current source,,,4,1
1,+
2,-
3,Control +
4,Control -
1,1,0,Gain,,,,0,0,1
; Voltage-controlled current source, polynomial
*G,Voltage-controlled current source (polynomial),POLY,,2,2
1,+
2,-
1,7,0,Dimension,,POLY,,0,0,1
2,8,0,Controlling nodes and coefficients,,,,0,0,0
; Current-controlled current source
*F,Current-controlled current source,,,2,2
1,+
2,-
1,6,0,Controlling source,,,,0,0,0
2,1,0,Gain,,,,0,0,1
; Current-controlled current source, polynomial
*F,Current-controlled current source (polynomial),POLY,,2,2
1,+
2,-
1,7,0,Dimension,,POLY,,0,0,1
2,8,0,Controlling sources and coefficients,,,,0,0,0
; Current-controlled voltage source
*H,Current-controlled voltage source,,,2,2
1,+
2,-
1,6,0,Controlling source,,,,0,0,0
2,1,0,Gain,,,,0,0,1
; Current-controlled voltage source, polynomial
*H,Current-controlled voltage source (polynomial),POLY,,2,2
1,+
2,-
1,7,0,Dimension,,POLY,,0,0,1
2,8,0,Controlling sources and coefficients,,,,0,0,0
; behavioural source
*B,Behavioural source,,,2,1
1,+
2,-
1,-3,0,Expression,,,,0,0,0
; voltage-controlled switch
*S,Voltage-controlled switch,SW,,4,2
1,+
2,-
3,Control +
4,Control -
1,-1,0,Model,,,,0,0,1
2,0,0,Initially on,,ON,ON/OFF,0,0,0
; current-controlled switch
*W,Current-controlled switch,CSW,,2,3
1,+
2,-
1,6,0,Controlling source,,,,0,0,0
2,-1,0,Model,,,,0,0,1
3,0,0,Initially on,,ON,ON/OFF,0,0,0
; lossless transmission line
*T,Lossless transmission line,,,4,2
1,Port 1 +
2,Port 1 -
3,Port 2 +
4,Port 2 -
1,1,0,Impedance,,Z0=,Ohm,0,0,50
2,1,0,Delay,,TD=,s,0,0,1e-09
; lossy transmission line
*O,Lossy transmission line,LTRA,,4,1
1,Port 1 +
2,Port 1 -
3,Port 2 +
4,Port 2 -
1,-1,0,Model,,,,0,0,1
; uniform RC line
*U,Uniform distributed RC line,URC,,3,2
1,A
2,B
3,Capacitance node
1,-1,0,Model,,,,0,0,1
2,1,0,Length,,L=,m,0,0,0.001
; sub-circuit instance
*X,Sub-circuit,,,0,0
; AD bridge: analog input, digital output
*A,AD bridge,ADC_BRIDGE,,2,0
1,in,0,1,0
2,out,0,2,1
; DA bridge: digital input, analog output
*A,DA bridge,DAC_BRIDGE,,2,0
1,in,0,1,1
2,out,0,2,0
; Analog to digital bridge, XSPICE code model
*A,Analog to digital bridge,adc_bridge,,2,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in,1,1,0
2,out,2,2,1
1,-1,0,Model,,,,0,0,1
; Digital to analog bridge, XSPICE code model
*A,Digital to analog bridge,dac_bridge,,2,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in,1,1,1
2,out,2,2,0
1,-1,0,Model,,,,0,0,1
; Digital buffer, XSPICE code model
*A,Digital buffer,d_buffer,,2,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in,1,0,1
2,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital inverter, XSPICE code model
*A,Digital inverter,d_inverter,,2,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in,1,0,1
2,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital AND gate, XSPICE code model
*A,Digital AND gate,d_and,,3,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in1,1,1,1
2,in2,1,1,1
3,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital NAND gate, XSPICE code model
*A,Digital NAND gate,d_nand,,3,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in1,1,1,1
2,in2,1,1,1
3,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital OR gate, XSPICE code model
*A,Digital OR gate,d_or,,3,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in1,1,1,1
2,in2,1,1,1
3,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital NOR gate, XSPICE code model
*A,Digital NOR gate,d_nor,,3,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in1,1,1,1
2,in2,1,1,1
3,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital XOR gate, XSPICE code model
*A,Digital XOR gate,d_xor,,3,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in1,1,1,1
2,in2,1,1,1
3,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital XNOR gate, XSPICE code model
*A,Digital XNOR gate,d_xnor,,3,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,in1,1,1,1
2,in2,1,1,1
3,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital D flip-flop, XSPICE code model
*A,Digital D flip-flop,d_dff,,6,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,data,1,0,1
2,clk,1,0,1
3,set,1,0,1
4,reset,1,0,1
5,out,2,0,1
6,nout,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital JK flip-flop, XSPICE code model
*A,Digital JK flip-flop,d_jkff,,7,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,j,1,0,1
2,k,1,0,1
3,clk,1,0,1
4,set,1,0,1
5,reset,1,0,1
6,out,2,0,1
7,nout,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital T flip-flop, XSPICE code model
*A,Digital T flip-flop,d_tff,,6,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,t,1,0,1
2,clk,1,0,1
3,set,1,0,1
4,reset,1,0,1
5,out,2,0,1
6,nout,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital SR flip-flop, XSPICE code model
*A,Digital SR flip-flop,d_srff,,7,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,s,1,0,1
2,r,1,0,1
3,clk,1,0,1
4,set,1,0,1
5,reset,1,0,1
6,out,2,0,1
7,nout,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital D latch, XSPICE code model
*A,Digital D latch,d_dlatch,,6,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,data,1,0,1
2,enable,1,0,1
3,set,1,0,1
4,reset,1,0,1
5,out,2,0,1
6,nout,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital pull-up, XSPICE code model
*A,Digital pull-up,d_pullup,,1,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital pull-down, XSPICE code model
*A,Digital pull-down,d_pulldown,,1,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Digital signal source, XSPICE code model
*A,Digital signal source,d_source,,1,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,out,2,1,1
1,-1,0,Model,,,,0,0,1
; Controlled digital oscillator, XSPICE code model
*A,Controlled digital oscillator,d_osc,,2,1,ADC_BRIDGE#TTL,DAC_BRIDGE#TTL
1,cntl_in,1,0,0
2,out,2,0,1
1,-1,0,Model,,,,0,0,1
; Gain block, XSPICE code model
*A,Gain block,gain,,2,1
1,in,1,0,0
2,out,2,0,0
1,-1,0,Model,,,,0,0,1
; Summer, XSPICE code model
*A,Summer,summer,,3,1
1,in1,1,1,0
2,in2,1,1,0
3,out,2,0,0
1,-1,0,Model,,,,0,0,1
; Multiplier, XSPICE code model
*A,Multiplier,mult,,3,1
1,in1,1,1,0
2,in2,1,1,0
3,out,2,0,0
1,-1,0,Model,,,,0,0,1
; Limiter, XSPICE code model
*A,Limiter,limit,,2,1
1,in,1,0,0
2,out,2,0,0
1,-1,0,Model,,,,0,0,1
; Integrator, XSPICE code model
*A,Integrator,int,,2,1
1,in,1,0,0
2,out,2,0,0
1,-1,0,Model,,,,0,0,1
; Differentiator, XSPICE code model
*A,Differentiator,d_dt,,2,1
1,in,1,0,0
2,out,2,0,0
1,-1,0,Model,,,,0,0,1
; S-domain transfer function, XSPICE code model
*A,S-domain transfer function,s_xfer,,2,1
1,in,1,0,0
2,out,2,0,0
1,-1,0,Model,,,,0,0,1
